// The strict member reader of the workout file: every key asked for is remembered, and done()
// refuses the others; every failure carries the object's place.
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

// Bounds the size of each number and time this reader returns. It is small enough that integer()
// can cast to 64 bits without loss, and that clockSeconds() can multiply a total within it by 60
// and add a piece below 60 (about 6 × 10^10).
constexpr double numberBound = 1'000'000'000;

std::string quoted(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out += '"';
    out += key;
    out += '"';
    return out;
}

// The seconds of "m:ss" or "h:mm:ss": none for text that breaks the syntax, and the bound plus one
// for a time beyond the bound.
enum class Clock { syntax, range, ok };
// Writes seconds only on ok; both failures leave it as it was. "1:02:03" gives the pieces 1, 2, 3
// and the running totals 1, 62, 3723.
Clock clockSeconds(std::string_view text, double& seconds) {
    std::int64_t pieces[3];
    std::size_t count = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t colon = text.find(':', begin);
        const std::string_view piece =
            text.substr(begin, colon == std::string_view::npos ? std::string_view::npos : colon - begin);
        // Tested before the store below, so a third colon ends the read instead of writing past
        // pieces[2].
        if (count == 3) return Clock::syntax;
        const auto value = voveravu::parseInt64(voveravu::trimmedBlanks(piece, false));
        // Only the pieces after the first must stay below 60: "90:00" is 5400 seconds, while
        // "1:75" is refused.
        if (!value || *value < 0 || (count > 0 && *value >= 60)) return Clock::syntax;
        pieces[count++] = *value;
        if (colon == std::string_view::npos) break;
        begin = colon + 1;
    }
    // A quoted text without a colon, such as "90", is refused; plain seconds have to be a bare
    // JSON number.
    if (count < 2) return Clock::syntax;
    // Every piece is at least 0, so the running value never falls: once it passes the bound the
    // time is out of range, and below the bound the next step cannot overflow.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total = total * 60 + pieces[i];
        if (total > static_cast<std::int64_t>(numberBound)) return Clock::range;
    }
    seconds = static_cast<double>(total);
    return Clock::ok;
}

} // namespace

// The parameter hides the member of the same name. The base is initialised first and copies the
// text, so the move into the member afterwards takes nothing from what().
WorkoutFile::Problem::Problem(std::string message)
    : std::runtime_error(message), message(std::move(message)) {}

std::string WorkoutFile::lineNote(const JSONParseError& error) {
    // The parser counts the line feeds before the fault, so CR LF files count by their LF.
    if (error.line < 1) return {};
    return " (line " + voveravu::integerText(error.line) + ")";
}

// asked_ gets one flag per member, and member() and done() index it by member position, so the
// object must not change while the reader is in use.
WorkoutFile::Fields::Fields(const JSONValue& object, std::string path)
    : object_(&object), path_(std::move(path)), asked_(object.size(), false) {}

// Marks the first member with this key and stops there. If the object held the key twice, the
// second would stay unmarked and done() would refuse it. Asking again for the same key is harmless
// and gives the same value.
const JSONValue* WorkoutFile::Fields::member(std::string_view key) {
    // Recorded before the search, so used() also lists keys the object lacks.
    if (std::find(used_.begin(), used_.end(), key) == used_.end()) used_.emplace_back(key);
    const auto members = object_->members();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].key() != key) continue;
        asked_[i] = true;
        const JSONValue& value = members[i].value();
        // The flag is already set here, so a null member reads as absent and still passes done().
        return value.isNull() ? nullptr : &value;
    }
    return nullptr;
}

const JSONValue* WorkoutFile::Fields::take(std::string_view key) {
    return member(key);
}

std::optional<std::string> WorkoutFile::Fields::string(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return std::nullopt;
    if (!value->isString()) throw fail(quoted(key) + " should be text in quotes.");
    return std::string(value->asString());
}

std::optional<double> WorkoutFile::Fields::number(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return std::nullopt;
    if (!value->isNumber()) throw fail(quoted(key) + " should be a number.");
    const double x = value->asDouble();
    // Written as a negated "at most" so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(x) <= numberBound)) throw fail(quoted(key) + " is out of range.");
    return x;
}

std::optional<std::int64_t> WorkoutFile::Fields::integer(std::string_view key) {
    const auto x = number(key);
    if (!x) return std::nullopt;
    // Compares values, not spelling: 90.0 reads as 90, and 90.5 is refused.
    const double whole = std::round(*x);
    if (whole != *x) throw fail(quoted(key) + " should be a whole number.");
    return static_cast<std::int64_t>(whole); // within the bound of number()
}

std::optional<bool> WorkoutFile::Fields::boolean(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return std::nullopt;
    if (!value->isBool()) throw fail(quoted(key) + " should be true or false.");
    return value->asBool();
}

std::optional<std::span<const JSONValue>> WorkoutFile::Fields::array(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return std::nullopt;
    if (!value->isArray()) throw fail(quoted(key) + " should be a list, [ … ].");
    return value->elements();
}

const JSONValue* WorkoutFile::Fields::object(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return nullptr;
    if (!value->isObject()) throw fail(quoted(key) + " should be an object, { … }.");
    return value;
}

// A clock text can't be negative, but a bare number such as -5 passes, so callers test the sign
// themselves.
std::optional<double> WorkoutFile::Fields::time(std::string_view key) {
    const JSONValue* value = member(key);
    if (!value) return std::nullopt;
    if (value->isNumber()) {
        const double x = value->asDouble();
        if (!(std::fabs(x) <= numberBound)) throw fail(quoted(key) + " is out of range.");
        return x;
    }
    if (value->isString()) {
        double seconds = 0;
        switch (clockSeconds(value->asString(), seconds)) {
        case Clock::ok:
            return seconds;
        case Clock::range:
            throw fail(quoted(key) + " is out of range.");
        // Falls through to the throw at the end, which also serves values of another kind, such as
        // true or a list.
        case Clock::syntax:
            break;
        }
    }
    throw fail(quoted(key) + " should be seconds (90) or minutes and seconds (\"1:30\").");
}

// Call it after the last key has been asked for; a key read later would be reported as unknown.
void WorkoutFile::Fields::done() const {
    std::vector<std::string_view> unknown;
    const auto members = object_->members();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!asked_[i]) unknown.push_back(members[i].key());
    if (unknown.empty()) return;
    // Sorting makes the message the same whatever order the file lists its members in.
    std::sort(unknown.begin(), unknown.end());
    if (unknown.size() == 1) throw fail("unknown field " + quoted(unknown.front()) + ".");
    std::string message = "unknown fields ";
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (i > 0) message += ", ";
        message += quoted(unknown[i]);
    }
    throw fail(message + ".");
}

// Returns the problem without throwing it, so callers write "throw fields.fail(...)". With the
// path "step 2" the message begins "step 2: ".
WorkoutFile::Problem WorkoutFile::Fields::fail(std::string_view message) const {
    if (path_.empty()) return Problem(std::string(message));
    return Problem(path_ + ": " + std::string(message));
}

} // namespace rovancore
