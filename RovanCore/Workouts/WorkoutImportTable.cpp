// The reader of course-data tables (.erg in watts, .mrc in percent of FTP): a header of key = value
// lines and a data section of (minutes, target) rows, each pair of consecutive rows one step.
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// ISO Latin-1 as UTF-8: every byte is the character of the same number.
std::string latin1(voveravu::ByteView data) {
    std::string text;
    // The extra quarter is an estimate; each byte from 0x80 up takes two, and the string grows if
    // there are many.
    text.reserve(data.size() + data.size() / 4);
    for (const std::uint8_t byte : data) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // The top two bits go into the first byte and the low six into the second: 0xE9
            // becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// Calls body with each line of the text: split at LF, VT, FF, CR, U+0085, U+2028 and U+2029.
template <class Body> void forEachLine(std::string_view text, Body&& body) {
    // `begin` is the start of the current line and `i` the scan position. Going byte by byte works
    // because, in valid UTF-8, 0xC2 and 0xE2 occur only as the first byte of a character.
    std::size_t begin = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t breakSize = 0;
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            // CR LF counts as two breaks with an empty line between them, which TableState::line()
            // skips.
            breakSize = 1;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            breakSize = 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            breakSize = 3;
        }
        if (breakSize == 0) {
            ++i;
            continue;
        }
        body(text.substr(begin, i - begin));
        i += breakSize;
        begin = i;
    }
    // The last line needs no break after it. This call is made even for an empty text, with an
    // empty line.
    body(text.substr(begin));
}

// Upper case in the root locale; ASCII lines take the short way.
std::string upper(std::string_view text) {
    if (!voveravu::isASCII(text)) return uppercased(text);
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// One pair of consecutive rows at least a second apart, its targets as written.
struct Span {
    // The targets keep the file's unit, as the lines that settle the scale may come after the
    // rows; table() converts them once all lines are read.
    double seconds;
    double from;
    double to;
};

struct TableState {
    bool inData = false;
    std::optional<std::string> name;
    std::optional<double> headerFTP;
    bool percent = false;
    // Counts each row with two numbers, also those that make no span.
    std::size_t points = 0;
    double lastTime = 0;
    double lastValue = 0;
    std::vector<Span> spans;
    double total = 0;

    void row(std::string_view line) {
        double numbers[2];
        int count = 0;
        std::size_t i = 0;
        // Takes the first two fields that parse as numbers and passes over others, so "5.0, 200
        // text" gives 5 and 200. A third number is ignored.
        while (i < line.size() && count < 2) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ','))
                ++i;
            const std::size_t begin = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',')
                ++i;
            if (i > begin)
                if (const auto value = WorkoutImport::number(line.substr(begin, i - begin)))
                    numbers[count++] = *value;
        }
        if (count < 2) return;
        const double time = numbers[0] * 60;
        // The first row only sets the starting point. The total is tested before it grows, so the
        // span that crosses the six-hour limit is kept and read() can report tooLong.
        if (points > 0 && time - lastTime >= 1 && total <= WorkoutImport::longest) {
            spans.push_back({time - lastTime, lastValue, numbers[1]});
            total += time - lastTime;
        }
        // The row becomes the new starting point even when it made no span, which is how a jump in
        // target works: with rows (5, 100), (5, 200), (10, 200) the second makes none, and the
        // third makes 300 seconds from 200 to 200.
        ++points;
        lastTime = time;
        lastValue = numbers[1];
    }

    void header(std::string_view line, std::size_t equals) {
        const std::string key = upper(voveravu::trimmedBlanks(line.substr(0, equals), false));
        const std::string_view value = voveravu::trimmedBlanks(line.substr(equals + 1), false);
        if (key == "DESCRIPTION") {
            // Replaces a name already taken from FILE NAME, while FILE NAME only fills a gap: the
            // description wins in either order.
            name = std::string(value);
        } else if (key == "FILE NAME") {
            if (!name) name = std::string(WorkoutImport::splitExtension(value).first);
        } else if (key == "FTP") {
            // A value that is not a number clears the field, and table() then falls back on its
            // `ftp` argument.
            headerFTP = WorkoutImport::number(value);
        }
    }

    void line(std::string_view raw) {
        const std::string_view trimmed = voveravu::trimmedBlanks(raw, false);
        if (trimmed.empty()) return;
        // A data row never needs its upper-case form; a section title begins with "[".
        if (inData && trimmed.front() != '[') {
            row(trimmed);
            return;
        }
        const std::string upperLine = upper(trimmed);
        // Only the beginning is compared, so text after the bracket does no harm. Any other title
        // in brackets is ignored and leaves `inData` as it was.
        if (upperLine.starts_with("[COURSE DATA]")) {
            inData = true;
        } else if (upperLine.starts_with("[END COURSE DATA]")) {
            inData = false;
        } else if (upperLine.starts_with("[")) {
        } else if (inData) {
            row(trimmed);
        } else if (const std::size_t equals = trimmed.find('='); equals != std::string_view::npos) {
            header(trimmed, equals);
        } else if (upperLine.starts_with("MINUTES")) {
            // Without PERCENT the targets count as watts. If there are several such lines, the
            // last one decides.
            percent = upperLine.find("PERCENT") != std::string::npos;
        }
    }
};

} // namespace

WorkoutImport::Or<WorkoutImport::Raw> WorkoutImport::table(voveravu::ByteView data, double ftp) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    std::string decoded;
    std::string_view text = bytes;
    // One invalid sequence makes the whole file Latin-1, never a part of it. `decoded` lives as
    // long as `text`, which may view it.
    if (!voveravu::isValidUTF8(bytes)) {
        decoded = latin1(data);
        text = decoded;
    }
    TableState state;
    forEachLine(text, [&](std::string_view line) { state.line(line); });
    // One row makes no step. Two rows less than a second apart pass here with no spans, and read()
    // then reports empty itself.
    if (state.points < 2) return {{}, Failure::empty()};

    // Percentages ignore any FTP: 90 becomes 0.9. For watts the header's FTP goes before the
    // argument, and a value under 50 counts as 50: 200 watts at an FTP of 250 become 0.8.
    const double scale = state.percent ? 0.01 : 1 / std::max(50.0, state.headerFTP.value_or(ftp));
    Raw raw{std::move(state.name), std::nullopt, {}};
    // Must hold room for all the steps: `previousWork` points into this vector, and a reallocation
    // in push_back would leave it dangling. Each span makes exactly one step.
    raw.steps.reserve(state.spans.size());
    std::int64_t group = 0;
    const WorkoutStep* previousWork = nullptr;
    for (const Span& span : state.spans) {
        WorkoutStep step;
        step.seconds = span.seconds;
        step.from = span.from * scale;
        step.to = span.to * scale;
        step.cue = WorkoutStep::Cue::steady;
        // The higher end decides the role, so a span from 0.5 to 0.9 is work. From 0.6 to just
        // under 0.88 it is steady.
        const double high = std::max(step.from, step.to);
        if (high >= 0.88) {
            step.role = WorkoutStep::Role::work;
            step.cue = WorkoutStep::Cue::effort;
        } else if (high < 0.6) {
            step.role = WorkoutStep::Role::rest;
        } else {
            step.role = WorkoutStep::Role::steady;
        }
        step.label = step.role == WorkoutStep::Role::rest ? "Easy" : Workout::zoneLabel(high);
        if (step.role == WorkoutStep::Role::work) {
            // Compared with the last work step, not the last step, so rests between repeats do not
            // end a group. Efforts of 60 seconds at 1.2, 1.2 and 1.0 get groups 1, 1 and 2. The
            // end target is not compared.
            const bool sameGroup = previousWork != nullptr &&
                                   std::fabs(previousWork->seconds - step.seconds) < 1 &&
                                   std::fabs(previousWork->from - step.from) < 0.011;
            if (!sameGroup) ++group;
            step.set = group;
        }
        raw.steps.push_back(std::move(step));
        // Points at the stored step, because the local one ends with this turn of the loop.
        if (raw.steps.back().role == WorkoutStep::Role::work) previousWork = &raw.steps.back();
    }
    return {std::move(raw), {}};
}

} // namespace rovancore
