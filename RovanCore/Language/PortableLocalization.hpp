// String tables in the strings-file format ("key" = "value";), the localizable value that keeps a
// key and its interpolated values apart, and the substitution that puts the values into a template.
// Plain values: safe to share between threads once made. No locale state lives here.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rovancore {

struct Locale;

// A strings file that cannot be read: the file system refused it, or its bytes are neither
// UTF-8 nor UTF-16 with a byte-order mark.
class StringsFileError : public std::runtime_error {
public:
    enum class Kind : std::uint8_t { readFailed, inapplicableStringEncoding };
    StringsFileError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

struct StringsTable {
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Entries = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    Entries entries;

    bool operator==(const StringsTable&) const = default;

    // Files larger than this are refused as unreadable: a table of every text of the program is
    // far smaller, and the whole file is held in memory while it is parsed.
    static constexpr std::uintmax_t maxFileBytes = 32 * 1024 * 1024;

    // Reads UTF-16 (by its byte-order mark) or UTF-8 and parses it; throws StringsFileError.
    static StringsTable fromFile(const std::filesystem::path& file);
    // Decodes file bytes as fromFile does; throws StringsFileError on bytes that do not decode.
    static StringsTable fromBytes(std::string_view bytes);
    // Parses text (UTF-8); never fails: lines that cannot be read are skipped.
    static StringsTable fromStrings(std::string_view text);

    // The translation of key, or nullptr.
    const std::string* find(std::string_view key) const;
};

// A text to translate: its English key, with a placeholder for each interpolated value, and the
// values. Templates only ever go through format() below, never through printf.
struct PortableLocalizationValue {
    struct Argument {
        std::variant<std::string, std::int64_t, std::uint64_t, double> value;

        Argument(std::string text) : value(std::move(text)) {}
        Argument(std::string_view text) : value(std::string(text)) {}
        Argument(const char* text) : value(std::string(text)) {}
        Argument(char c) : value(std::string(1, c)) {}
        template <std::signed_integral T>
        requires(!std::same_as<T, char>) Argument(T n) : value(static_cast<std::int64_t>(n)) {}
        template <std::unsigned_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>) Argument(T n)
            : value(static_cast<std::uint64_t>(n)) {}
        template <std::floating_point T> Argument(T x) : value(static_cast<double>(x)) {}
        Argument(bool) = delete;

        // Reals compare numerically, so a NaN argument never equals itself.
        bool operator==(const Argument&) const = default;
    };

    // Builds a value the way an interpolated literal does: literal pieces (character arrays) join
    // the key with every "%" doubled; every other piece is a value whose placeholder joins the key.
    //   StringInterpolation() << "Lap " << lap << " of " << laps   ->  key "Lap %lld of %lld"
    class StringInterpolation {
    public:
        template <std::size_t N> StringInterpolation& operator<<(const char (&literal)[N]) {
            appendLiteral(std::string_view(literal, literal[N - 1] == '\0' ? N - 1 : N));
            return *this;
        }
        StringInterpolation& operator<<(const std::string& text) { return appendArgument(text, "%@"); }
        StringInterpolation& operator<<(std::string_view text) { return appendArgument(text, "%@"); }
        StringInterpolation& operator<<(char c) { return appendArgument(std::string(1, c), "%@"); }
        template <std::signed_integral T>
        requires(!std::same_as<T, char>) StringInterpolation& operator<<(T n) {
            return appendArgument(static_cast<std::int64_t>(n), "%lld");
        }
        template <std::unsigned_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>) StringInterpolation& operator<<(T n) {
            return appendArgument(static_cast<std::uint64_t>(n), "%llu");
        }
        template <std::floating_point T> StringInterpolation& operator<<(T x) {
            return appendArgument(static_cast<double>(x), "%lf");
        }
        // A bare const char* matches no piece (it could be a literal or a value): pass an array
        // literal or a std::string_view.
        StringInterpolation& operator<<(bool) = delete;

        const std::string& key() const { return key_; }
        const std::vector<Argument>& arguments() const { return arguments_; }

    private:
        void appendLiteral(std::string_view literal);
        StringInterpolation& appendArgument(Argument argument, std::string_view placeholder);

        std::string key_;
        std::vector<Argument> arguments_;
    };

    std::string key;
    std::vector<Argument> arguments;

    PortableLocalizationValue() = default;
    // A plain text: the key is kept as given, "%" included, with no arguments.
    PortableLocalizationValue(std::string text) : key(std::move(text)) {}
    PortableLocalizationValue(std::string_view text) : key(text) {}
    PortableLocalizationValue(const char* text) : key(text) {}
    PortableLocalizationValue(std::string key, std::vector<Argument> arguments)
        : key(std::move(key)), arguments(std::move(arguments)) {}
    PortableLocalizationValue(const StringInterpolation& built)
        : key(built.key()), arguments(built.arguments()) {}

    bool operator==(const PortableLocalizationValue&) const = default;

    // The table's template for the key (or the key itself) with the arguments put in, numbers
    // written in the locale with its grouping, reals with six fraction digits.
    std::string resolved(const StringsTable* table, const Locale& locale) const;

    // printf-like substitution that copies texts only: "%@", "%lld", "%2$@"... each take the
    // argument's text unchanged (widths, precisions and flags have no effect), "%%" gives "%".
    static std::string format(std::string_view templateText, const std::vector<std::string>& texts);
};

} // namespace rovancore
