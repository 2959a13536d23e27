// The jersey catalogue: the designs riders can wear, each a pattern id, a display name, optional
// pictures and what unlocks it, with the queries the rider's side asks of it (what may be chosen
// and in which order, what is unlocked, what a ride unlocked, which pattern a leader wears and
// which to draw). Its file, "jerseys.json" with the pictures beside it, is read strictly by read
// (JerseyCatalogueFile.cpp), which also keeps the process-wide shared catalogue. A catalogue is a
// plain value; shared() is built once and then only read, from any thread.
#pragma once

#include "RovanCore/Maps/Jerseys.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rovancore {

// One design of the catalogue; its identity is the pattern id.
struct JerseyDesign {
    JerseyPattern id;
    std::string name;                // 1 to 24 characters when read from the file
    std::optional<std::string> art;  // the picture's file name, beside the catalogue's file
    std::optional<std::string> tint; // the tint picture's file name, beside the catalogue's file
    JerseyUnlock unlock{JerseyUnlock::Level{1}};

    // Neither art nor tint.
    bool isPlain() const { return !art && !tint; }
    // Chosen by the rider; a worn design is handed to whoever holds its title.
    bool isChoosable() const;

    bool operator==(const JerseyDesign&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

class JerseyCatalogue {
public:
    // The file's format tag and version, and the limits of its contents.
    static constexpr std::string_view format = "rovan-jerseys";
    static constexpr std::int64_t version = 1;
    static constexpr std::size_t maxDesigns = 128;
    static constexpr std::size_t nameLimit = 24; // characters as people see them
    static constexpr std::int64_t maxLevel = 99;
    // The largest "jerseys.json", tested on the raw bytes before parsing.
    static constexpr std::size_t maxFileBytes = 262'144;

    // Why a file was refused: one English sentence naming the place of the fault.
    class Problem : public std::runtime_error {
    public:
        explicit Problem(std::string message) : std::runtime_error(message), message(std::move(message)) {}
        bool operator==(const Problem& other) const { return message == other.message; }
        std::string message;
    };

    // The empty catalogue, with no folder.
    JerseyCatalogue() = default;
    // Keeps the designs in order; byID holds the first design of each id.
    explicit JerseyCatalogue(std::vector<JerseyDesign> designs,
                             std::optional<std::filesystem::path> folder = std::nullopt);

    const std::vector<JerseyDesign>& designs() const noexcept { return designs_; }
    // The folder of the file read; art and tint name files in it.
    const std::optional<std::filesystem::path>& folder() const noexcept { return folder_; }
    const std::unordered_map<JerseyPattern, std::size_t>& byID() const noexcept { return byID_; }

    bool isEmpty() const noexcept { return designs_.empty(); }
    bool contains(const JerseyPattern& pattern) const { return byID_.contains(pattern); }
    // The first design of the pattern, or none; valid while the catalogue is.
    const JerseyDesign* design(const JerseyPattern& pattern) const;

    // The designs a rider may choose: worn ones left out; every level design (ascending) before
    // every feat design (rides-100, everest, first-win, series-win); a stable order otherwise.
    std::vector<JerseyDesign> choosable() const;
    // The worn designs, in file order.
    std::vector<JerseyDesign> worn() const;
    // The first design worn as the title, else "neon", "polka" or "green" for worlds, kom, sprint.
    JerseyPattern worn(JerseyWorn title) const;
    // A level design from that level on, a feat design once the feat is met; never a worn one.
    static bool isUnlocked(const JerseyDesign& design, const JerseyFacts& facts);
    // The choosable designs unlocked for the facts, in choosable order.
    std::vector<JerseyDesign> unlocked(const JerseyFacts& facts) const;
    // Whether the catalogue holds the pattern and its design is unlocked for the facts.
    bool mayWear(const JerseyPattern& pattern, const JerseyFacts& facts) const;
    // The choosable designs unlocked by `to` and not by `from`, in choosable order.
    std::vector<JerseyDesign> newlyUnlocked(const JerseyFacts& from, const JerseyFacts& to) const;
    // The pattern to draw for a kit's pattern: one the catalogue holds and that isn't worn, else
    // "solid"; with an empty catalogue, a classic pattern, else "solid".
    JerseyPattern drawn(const JerseyPattern& pattern) const;

    // Reads a "jerseys.json". `files`, when given, names the entries of the file's folder, and
    // every picture must be among them; `folder` is kept in the catalogue. The first fault throws
    // Problem, in a fixed order of checks.
    static JerseyCatalogue read(voveravu::ByteView bytes, const std::optional<std::set<std::string>>& files,
                                std::optional<std::filesystem::path> folder);

    // The shared catalogue, built on first use from sources() and never changed afterwards.
    static const JerseyCatalogue& shared();
    // Where the shared catalogue is looked for, in order: the installed copy,
    // <program's folder>/jerseys/jerseys.json; then the development copy, Content/Jerseys/jerseys.json
    // in the resources folder found from the working directory, then from the program's folder.
    static std::vector<std::filesystem::path> sources();
    // The first source that reads: a source that isn't a readable regular file is passed over
    // silently; a refused one is reported to `print` as "[jerseys] <file name>: <problem>" and the
    // next is tried. None gives the empty catalogue.
    static JerseyCatalogue load(std::span<const std::filesystem::path> sources,
                                const std::function<void(const std::string&)>& print);

private:
    std::vector<JerseyDesign> designs_;
    std::optional<std::filesystem::path> folder_;
    std::unordered_map<JerseyPattern, std::size_t> byID_;
};

} // namespace rovancore
