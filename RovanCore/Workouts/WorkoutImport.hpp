// The import of foreign workout files: the XML workout format (.zwo, also .xml) and the course-data
// tables (.erg and .mrc, also .txt). The extension picks the reader; the reader's steps are tidied,
// checked against the six-hour limit, numbered and described. Every function is pure; any thread
// may import at the same time.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct WorkoutImport {
    WorkoutImport() = delete;

    static constexpr double longest = 21'600;           // seconds of steps, inclusive
    static constexpr std::size_t nameLimit = 60;        // grapheme clusters
    static constexpr std::size_t noteLimit = 400;       // grapheme clusters
    static constexpr std::size_t mostBytes = 8'388'608; // a larger file is refused before parsing
    static constexpr double largestNumber = 1'000'000;
    // The XML reader's bounds, whatever the file's size: attributes on one element, and elements
    // in all. The program's own export of the longest workout (21,601 steps, a few coach lines
    // each) stays well inside both.
    static constexpr std::size_t mostAttributes = 64;
    static constexpr std::size_t mostElements = 250'000;

    // The error of the import.
    class Failure {
    public:
        enum class Kind : std::uint8_t { unknownFormat, unreadable, empty, tooLong, tooLarge };

        static Failure unknownFormat(std::string extension) {
            return Failure(Kind::unknownFormat, std::move(extension));
        }
        static Failure unreadable() { return Failure(Kind::unreadable); }
        static Failure empty() { return Failure(Kind::empty); }
        static Failure tooLong() { return Failure(Kind::tooLong); }
        static Failure tooLarge() { return Failure(Kind::tooLarge); }

        Kind kind() const noexcept { return kind_; }
        // The lower-cased extension of an unknownFormat failure; empty otherwise.
        const std::string& extension() const noexcept { return extension_; }
        // The user-facing text, in the current language.
        std::string description() const;

        bool operator==(const Failure&) const = default;

    private:
        explicit Failure(Kind kind, std::string extension = {})
            : kind_(kind), extension_(std::move(extension)) {}
        Kind kind_;
        std::string extension_;
    };

    // What a reader gives the import: the name and note as the file states them, and the steps in
    // riding order with set numbers on grouped work steps.
    struct Raw {
        std::optional<std::string> name;
        std::optional<std::string> note;
        std::vector<WorkoutStep> steps;
    };

    // Outcome of a read: a workout or the failure. Exactly one is present.
    struct Result {
        std::optional<Workout> workout;
        std::optional<Failure> failure;
        explicit operator bool() const noexcept { return workout.has_value(); }
    };
    template <class T> struct Or {
        std::optional<T> value;
        std::optional<Failure> failure;
    };

    // Imports a file's bytes. `filename` is a bare name ("Hill Sprints.zwo"): its extension picks
    // the reader and its base name stands in for a missing name. `ftp` (watts) converts the watts
    // of a table that states no FTP of its own.
    static Result read(voveravu::ByteView data, std::string_view filename, double ftp);

    // Drops steps under one second, clamps targets to 0.3 ... 2.5 (a NaN target becomes 0.3), and
    // relabels an easy first step as the warm-up and an easy last step as the cool-down.
    static std::vector<WorkoutStep> tidy(std::vector<WorkoutStep> steps);

    // The number syntax of both readers: blanks around the text ignored (line breaks are not), C's
    // strtod grammar, finite and at most 1,000,000 in magnitude.
    static std::optional<double> number(std::string_view text);

    // The readers and the identifier; public for the tests and the fuzzers, not for callers.
    static Or<Raw> zwo(voveravu::ByteView data);
    static Or<Raw> table(voveravu::ByteView data, double ftp);
    // FNV-1a (64-bit) of the name, then "role|seconds|from×1000|to×1000" per step, in hexadecimal.
    static std::string stableID(std::string_view name, std::span<const WorkoutStep> steps);

    // The path without its extension, and the extension (after the last full stop of the last
    // component; a leading full stop starts no extension): "a/Hills.erg" gives "a/Hills" and "erg".
    static std::pair<std::string_view, std::string_view> splitExtension(std::string_view path);

    // Limits shared by both readers: steps under a second are never made (tidying would drop
    // them), and once the steps made pass the six-hour limit the reader makes no more (the import
    // fails tooLong anyway), so no file can make a reader hold more than a few thousand steps.
    struct StepSink {
        std::vector<WorkoutStep> steps;
        double total = 0;
        // Whether the step was kept.
        bool add(WorkoutStep step);
        // Room for the steps a file of that many bytes likely makes, one step per `perStep` bytes,
        // and at most the 21,601 any file can make (each a second or more, none past six hours),
        // so a long list is laid out once instead of growing through copies.
        void reserveFor(std::size_t bytes, std::size_t perStep);
    };
};

} // namespace rovancore
