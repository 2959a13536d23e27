// The workout builder's editable form: a name and a short list of blocks (warm-up, steady block,
// intervals, sprints, ramp, free ride, cool-down), each a small record of numbers whose meaning
// depends on its kind, with the editor's texts, a stored JSON form, and build(), which expands the
// blocks into a numbered and described workout. Plain values; any thread.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct WorkoutDraft {
    struct Block {
        // What a block is. A small class around its cases, so the cases read Kind::steady and the
        // kind carries its texts and the targets it offers.
        class Kind {
        public:
            enum Case : std::uint8_t { warmup, steady, intervals, sprints, ramp, freeRide, cooldown };
            static constexpr std::array<Case, 7> allCases{warmup, steady,   intervals, sprints,
                                                          ramp,   freeRide, cooldown};
            constexpr Kind(Case value) noexcept : value_(value) {}
            constexpr operator Case() const noexcept { return value_; }

            // The case name ("freeRide"), also the stored raw value.
            std::string_view id() const;
            static std::optional<Kind> fromRaw(std::string_view raw);
            // Localised on every read; the symbol is an icon name and is not.
            std::string title() const;
            std::string_view symbol() const;

        private:
            Case value_;
        };

        // How the block's target is given.
        class Target {
        public:
            enum Case : std::uint8_t { ftp, watts, heart };
            static constexpr std::array<Case, 3> allCases{ftp, watts, heart};
            constexpr Target(Case value) noexcept : value_(value) {}
            constexpr operator Case() const noexcept { return value_; }

            std::string_view id() const;
            static std::optional<Target> fromRaw(std::string_view raw);
            std::string title() const;

        private:
            Case value_;
        };

        // The ways of giving the target a kind offers, in order, and whether it takes a cadence.
        static std::span<const Target> targets(Kind kind);
        static bool takesCadence(Kind kind);

        // The fraction of FTP that stands for a heart-rate zone; 0.65 outside zones 1 to 5.
        static double heartLevel(std::int64_t zone);

        voveravu::Uuid id = voveravu::Uuid::random();
        Kind kind;
        double seconds = 300;         // warm-up, steady, ramp, free ride, cool-down
        double pct = 0.7;             // target as a fraction of FTP; a ramp's end target
        double fromPct = 0.6;         // a ramp's start target
        std::int64_t reps = 4;        // efforts per set, or sprints
        double onSeconds = 240;       // one effort
        double offSeconds = 180;      // easy time between efforts
        double offPct = 0.5;          // target of the easy time between efforts and sets
        std::int64_t cadence = 0;     // rpm; 0 is none
        Target target = Target::ftp;  // how the target is given
        std::int64_t watts = 200;     // target in watts; a ramp's end target
        std::int64_t fromWatts = 150; // a ramp's start target in watts
        std::int64_t heartZone = 2;   // 1 to 5
        std::int64_t sets = 1;        // intervals only
        double setRestSeconds = 300;  // easy time between sets

        // The given values with a new id and the other fields' defaults.
        explicit Block(Kind kind, double seconds = 300, double pct = 0.7, double fromPct = 0.6,
                       std::int64_t reps = 4, double onSeconds = 240, double offSeconds = 180,
                       double offPct = 0.5, std::int64_t cadence = 0);
        // A fresh block of the kind, as the editor adds it (Block.new).
        static Block fresh(Kind kind);

        // Seconds the block lasts when built.
        double duration() const;
        // The end and start target as a fraction of FTP, clamped to 0.2 ... 3.0.
        double level(double ftp) const;
        double fromLevel(double ftp) const;
        // Switches how the target is given, converting the values; a target the kind does not
        // offer, or the current one, changes nothing.
        void setTarget(Target to, double ftp);
        // "72%", "180 W" or "heart zone 2"; and the block's one-line summary. Localised; neither
        // depends on the FTP.
        std::string levelText(double ftp) const;
        std::string summary(double ftp) const;

        // All sixteen fields by name, the id in upper case.
        JSONValue toJSON() const;
        // "kind" required; any other member missing or null takes its default (a new id). A wrong
        // type, an unknown kind or target, or an id that is no UUID fails (MapDecodeError).
        static Block fromJSON(const JSONValue& value, std::string_view path = {});

        bool operator==(const Block&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    std::string name = "My workout";
    std::vector<Block> blocks{Block::fresh(Block::Kind::warmup), Block::fresh(Block::Kind::intervals),
                              Block::fresh(Block::Kind::cooldown)};

    // Seconds of all blocks.
    double duration() const;
    // The workout of origin built, numbered and described. Never fails: past WorkoutFile::mostSteps
    // steps a block adds no more, so a stored draft asking for 10^12 repetitions builds at once.
    Workout build(std::string id, double ftp) const;

    // {"name", "blocks"}; both required when read.
    JSONValue toJSON() const;
    static WorkoutDraft fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const WorkoutDraft&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
