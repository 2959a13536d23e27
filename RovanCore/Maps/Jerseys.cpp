/*
 * Turns jersey ids, feats, worn titles and unlocks into stored text and back, and gives the
 * wording shown to riders. Text from outside becomes a JerseyPattern only through fromRaw, which
 * the JSON reader uses too, so the rule in isID holds for both. Feats and titles each have one
 * table of stored texts that serves both directions. JerseyUnlock adds no wording for them: it
 * finds which alternative its variant holds and passes a feat or title on to the free functions.
 * Stored texts are fixed, while the displayed ones go through tr.
 */
#include "RovanCore/Maps/Jerseys.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Support/RawTexts.hpp"

namespace rovancore {
namespace {

// Counted in bytes, which for an id equals its characters, as the accepted ones are ASCII.
constexpr std::size_t patternIDBytes = 40;
// How much of a refused id the reader's message quotes, in characters.
constexpr std::size_t quotedIDCharacters = 48;

// The texts stand in the order of JerseyFeat's values, because position is all that pairs a text
// with its value. They are also the stored form, so changing one makes files that hold the old
// text unreadable.
constexpr std::array<std::string_view, 4> featTexts{"rides-100", "everest", "first-win", "series-win"};
// In the order of JerseyWorn's values, for the same reason.
constexpr std::array<std::string_view, 3> wornTexts{"worlds", "kom", "sprint"};

} // namespace

bool JerseyPattern::isID(std::string_view text) noexcept {
    return !text.empty() && text.size() <= patternIDBytes && MapText::isSlug(text);
}

// The private constructor checks nothing, so this test is what keeps a bad id out. The text isn't
// trimmed or put in lower case: "Solid" gives none.
std::optional<JerseyPattern> JerseyPattern::fromRaw(std::string_view raw) {
    if (!isID(raw)) return std::nullopt;
    return JerseyPattern(std::string(raw));
}

// The array is static because the span only points at it; a local one would be gone on return.
std::span<const JerseyPattern> JerseyPattern::classic() {
    static const std::array<JerseyPattern, 6> patterns{solid(),   stripes(), chevrons(),
                                                       checker(), flames(),  lightning()};
    return patterns;
}

std::span<const JerseyPattern> JerseyPattern::known090() {
    static const std::array<JerseyPattern, 9> patterns{
        solid(), stripes(), chevrons(), checker(), flames(), lightning(), rainbow(), polka(), green()};
    return patterns;
}

JSONValue toJSON(const JerseyPattern& pattern) {
    return JSONValue(pattern.rawValue());
}

JerseyPattern jerseyPatternFromJSON(const JSONValue& value, std::string_view path) {
    const std::string text = JSONValue::string(value, path);
    if (auto pattern = JerseyPattern::fromRaw(text)) return std::move(*pattern);
    // Cut by characters and not bytes, so shortening a long id can't split a letter in the middle
    // of its UTF-8 bytes.
    throw MapDecodeError(std::string(path), "“" + std::string(graphemePrefix(text, quotedIDCharacters)) +
                                                "” isn't a jersey's id");
}

std::string_view toRaw(JerseyFeat feat) {
    return textOf(featTexts, feat);
}

std::optional<JerseyFeat> jerseyFeatFromRaw(std::string_view raw) {
    return fromTexts<JerseyFeat>(featTexts, raw);
}

// Both thresholds are inclusive: 100 rides meet rides100 and 99 don't. The switch has no default,
// so a compiler that checks switches over enums can point out a new feat left out here; the return
// after it serves only values outside the enum.
bool met(JerseyFeat feat, const JerseyFacts& facts) {
    switch (feat) {
    case JerseyFeat::rides100:
        return facts.rides >= 100;
    case JerseyFeat::everest:
        return facts.climbed >= jerseyEverestMetres;
    case JerseyFeat::firstWin:
        return facts.raceWins > 0;
    case JerseyFeat::seriesWin:
        return facts.seriesWins > 0;
    }
    return false;
}

// The names label shows for a feat. The text is asked for on each call and not kept, so it isn't
// tied to the language of the first call.
std::string title(JerseyFeat feat) {
    switch (feat) {
    case JerseyFeat::rides100:
        return tr("100 rides", "Jersey unlock: a feat, finishing 100 rides. Short.");
    case JerseyFeat::everest:
        return tr("Everest", "Jersey unlock: a feat, climbing 8,848 m in all. Short.");
    case JerseyFeat::firstWin:
        return tr("First win", "Jersey unlock: a feat, winning a race. Short.");
    case JerseyFeat::seriesWin:
        return tr("Series win", "Jersey unlock: a feat, winning a weekly series. Short.");
    }
    return {};
}

std::string blurb(JerseyFeat feat) {
    switch (feat) {
    case JerseyFeat::rides100:
        return tr("Finish 100 rides", "Jersey unlock: what the feat asks of the rider.");
    case JerseyFeat::everest:
        return tr("Climb 8,848 m in all", "Jersey unlock: what the feat asks of the rider.");
    case JerseyFeat::firstWin:
        return tr("Win a race", "Jersey unlock: what the feat asks of the rider.");
    case JerseyFeat::seriesWin:
        return tr("Win a weekly series", "Jersey unlock: what the feat asks of the rider.");
    }
    return {};
}

JSONValue toJSON(JerseyFeat feat) {
    return JSONValue(toRaw(feat));
}

JerseyFeat jerseyFeatFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<JerseyFeat>(value, path, jerseyFeatFromRaw, "a jersey feat");
}

std::string_view toRaw(JerseyWorn worn) {
    return textOf(wornTexts, worn);
}

std::optional<JerseyWorn> jerseyWornFromRaw(std::string_view raw) {
    return fromTexts<JerseyWorn>(wornTexts, raw);
}

std::string title(JerseyWorn worn) {
    switch (worn) {
    case JerseyWorn::worlds:
        return tr("World champion", "Jersey unlock: the world champion's jersey, worn by the title holder.");
    case JerseyWorn::kom:
        return tr("King of the mountains", "Jersey unlock: the climbs leader's jersey in a race.");
    case JerseyWorn::sprint:
        return tr("Sprint leader", "Jersey unlock: the sprints leader's jersey in a race.");
    }
    return {};
}

std::string blurb(JerseyWorn worn) {
    switch (worn) {
    case JerseyWorn::worlds:
        return tr("Win your category's Worlds; wear it until the next",
                  "Jersey unlock: how the world champion's jersey is earned.");
    case JerseyWorn::kom:
        return tr("Lead the climbs in a race", "Jersey unlock: how the climbs leader's jersey is earned.");
    case JerseyWorn::sprint:
        return tr("Lead the sprints in a race", "Jersey unlock: how the sprints leader's jersey is earned.");
    }
    return {};
}

JSONValue toJSON(JerseyWorn worn) {
    return JSONValue(toRaw(worn));
}

JerseyWorn jerseyWornFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<JerseyWorn>(value, path, jerseyWornFromRaw, "a worn jersey");
}

std::optional<std::int64_t> JerseyUnlock::level() const {
    if (const auto* l = std::get_if<Level>(&value)) return l->n;
    return std::nullopt;
}

// Once the first two tests fail, JerseyWorn is the only alternative left, so std::get finds it. A
// fourth alternative would still compile but make this throw; blurb and hash end the same way and
// need the same care.
std::string JerseyUnlock::label() const {
    if (const auto* l = std::get_if<Level>(&value))
        return tr({"Level %lld", {l->n}}, "Jersey unlock: the rider level that unlocks a design. Short.");
    if (const auto* feat = std::get_if<JerseyFeat>(&value)) return title(*feat);
    return title(std::get<JerseyWorn>(value));
}

std::string JerseyUnlock::blurb() const {
    if (const auto* l = std::get_if<Level>(&value))
        return tr({"Reach level %lld", {l->n}}, "Jersey unlock: what a level unlock asks of the rider.");
    // The rovancore:: prefix is needed: inside this member a plain blurb finds the member itself,
    // which takes no argument.
    if (const auto* feat = std::get_if<JerseyFeat>(&value)) return rovancore::blurb(*feat);
    return rovancore::blurb(std::get<JerseyWorn>(value));
}

std::size_t JerseyUnlock::hash() const {
    ValueHash h;
    // Mixing in the index keeps the kinds of unlock apart, whatever their contents. What follows
    // comes only from the value that operator== compares, so equal unlocks hash alike.
    h.add(value.index());
    if (const auto* l = std::get_if<Level>(&value))
        h.field(l->n);
    else if (const auto* feat = std::get_if<JerseyFeat>(&value))
        h.text(toRaw(*feat));
    else
        h.text(toRaw(std::get<JerseyWorn>(value)));
    return h.value;
}

} // namespace rovancore
