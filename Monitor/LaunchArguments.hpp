// The launch arguments as the model, the ledger and the programs read them: a name counts at its
// first occurrence as a whole argument (later ones are ignored), and its value is the argument
// after it, taken whole. A value that is missing or doesn't read is never silently dropped: the
// reader hands one line to its warning sink naming the argument, the value and what is taken
// instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// A launch argument the model, the ledger or the snapshots read.
struct KnownArgument {
    std::string_view name;
    bool takesValue = false;
};
// Every one of them.
std::span<const KnownArgument> knownArguments();
// One line for each argument that is none of the known ones and not the value of one before it:
// "launch argument -deploy-bot: not one the server knows (-deploy-bots is); it is ignored".
std::vector<std::string> unknownArguments(const std::vector<std::string>& arguments);

class LaunchArguments {
public:
    // Takes each warning line; an empty sink drops them.
    using Warn = std::function<void(std::string_view line)>;

    explicit LaunchArguments(const std::vector<std::string>& arguments, Warn warn = {});

    // The name among the arguments, as a whole argument.
    bool has(std::string_view name) const;
    // The value after the first `name`; none when absent, or when it is the last argument (which
    // warns "no value; <instead>").
    std::optional<std::string> value(std::string_view name, std::string_view instead) const;
    // A whole decimal number within the 64-bit range (optional sign); anything else warns.
    std::optional<std::int64_t> integer(std::string_view name, std::string_view instead) const;
    // A finite number; anything else (trailing characters, white space, infinity, NaN) warns.
    std::optional<double> number(std::string_view name, std::string_view instead) const;

    // "launch argument <name> <value>: <problem>; <instead>", the value escaped so that it stays one
    // line. For the callers' own checks of a value read here.
    void warn(std::string_view name, std::string_view value, std::string_view problem,
              std::string_view instead) const;

private:
    const std::vector<std::string>& arguments_;
    Warn warn_;
};

} // namespace monitor
