// The reader of cast.json and the rules a cast rider's name, emoji and lines keep. Members are read
// in a fixed order and the first fault ends the read, so the same file always reports the same
// fault; one bad rider refuses the whole cast, and the warnings gathered before it are kept.
// Characters are grapheme clusters; emoji are judged by ICU's Emoji property of each scalar.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <exception>

namespace rovancore {

namespace {

// Calls `each` with every scalar of the text in order; an ill-formed sequence comes as a negative
// value.
template <class Each> void forScalars(std::string_view text, Each&& each) {
    // U8_NEXT indexes with a signed 32-bit offset, so the size is capped at INT32_MAX before the
    // cast; bytes past that are not visited.
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < size;) {
        UChar32 c;
        // U8_NEXT moves i past the sequence it decodes, which is why the loop header has no
        // increment. An ill-formed sequence also moves it by at least one byte, so the loop ends
        // on any input.
        U8_NEXT(text.data(), i, size, c);
        each(c);
    }
}

// Also accepts the scalars that only join or modify: the zero-width joiner, variation selector 16
// and the tag characters that spell out some flags.
bool isEmojiScalar(UChar32 c) {
    if (c == 0x200D || c == 0xFE0F) return true;
    if (c >= 0xE0020 && c <= 0xE007F) return true;
    // The sign test keeps the negative value of an ill-formed sequence away from ICU. The Emoji
    // property also holds for the digits, # and *, so isEmoji has to judge the first scalar
    // separately.
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_EMOJI);
}

// For the name "speed" this gives "{speed} isn't something a line can fill in ({user}, {gap},
// {grade}, {len}, {cad}, {left})". The list comes from the placeholders table, so the message
// follows a change there.
std::string fillInSentence(std::string_view name) {
    std::string list;
    for (const std::string_view placeholder : MapCastRider::placeholders) {
        if (!list.empty()) list += ", ";
        list += "{" + std::string(placeholder) + "}";
    }
    return "{" + std::string(name) + "} isn't something a line can fill in (" + list + ")";
}

// For a line of 152 characters, tooLong(140, 152) gives "140 characters at most (this is 152)".
// The count is in graphemes, as the callers measure it.
std::string tooLong(std::int64_t most, std::size_t count) {
    return std::to_string(most) + " characters at most (this is " + std::to_string(count) + ")";
}

// A cast of 32 riders with their lines fits these with room to spare.
constexpr JSONParseLimits parseLimits{.depth = 6, .values = 100'000, .stringBytes = 1'024};

// Used for a rider's fields and for the file's top level alike; such a field gives a warning and
// does not refuse the cast.
constexpr std::string_view unknownField = "isn't a field this version of Rovan knows; it's ignored";

using Skins = std::set<std::string, std::less<>>;

// The word must match the table exactly, case included. A miss throws, and read turns the
// exception into the one error issue.
Specialty readSpecialty(JSONFields& fields) {
    const std::string word = fields.string("specialty");
    for (const auto& [fileWord, specialty] : MapCastRider::specialties)
        if (fileWord == word) return specialty;
    std::vector<std::string> words;
    for (const auto& entry : MapCastRider::specialties)
        words.emplace_back(entry.first);
    // The table is not in alphabetical order, so the words are sorted for the message alone, which
    // then starts with "all-rounder" and "breakaway".
    std::sort(words.begin(), words.end());
    throw MapDecodeError(fields.at("specialty"),
                         themereading::quoted(word) + " isn't one of " + themereading::joined(words));
}

// Unlike the specialties, personalities use their raw values as file words, and the message lists
// them in the order of allPersonalities.
Personality readPersonality(JSONFields& fields) {
    const std::string word = fields.string("personality");
    if (const std::optional<Personality> personality = personalityFromRaw(word)) return *personality;
    std::vector<std::string> words;
    for (const Personality personality : allPersonalities)
        words.emplace_back(toRaw(personality));
    throw MapDecodeError(fields.at("personality"),
                         themereading::quoted(word) + " isn't one of " + themereading::joined(words));
}

// A missing bio counts as an empty one. The text rule runs before the length rule, so a bio that
// breaks both is reported for its text.
std::string readBio(JSONFields& fields) {
    std::string bio = fields.optString("bio").value_or("");
    if (std::optional<std::string> problem = MapText::problem(bio, MapText::Kind::blurb))
        throw MapDecodeError(fields.at("bio"), std::move(*problem));
    // Graphemes are counted, not bytes, so an accented letter or a joined emoji costs one of the
    // 200. Exactly 200 passes and 201 is refused.
    if (const std::size_t count = graphemeCount(bio);
        count > static_cast<std::size_t>(MapCastRider::bioLength))
        throw MapDecodeError(fields.at("bio"), tooLong(MapCastRider::bioLength, count));
    return bio;
}

// "lines": events in ascending order of key; lines of events this version doesn't know are checked
// to be texts and then dropped with a warning.
std::map<std::string, std::vector<std::string>, std::less<>> readLines(JSONFields& fields,
                                                                       std::vector<MapIssue>& issues) {
    std::map<std::string, std::vector<std::string>, std::less<>> lines;
    // No "lines" member is fine and gives an empty map; a member that is not an object is an
    // error.
    const JSONValue* member = fields.value("lines");
    if (!member) return lines;
    const std::string path = fields.at("lines");
    if (!member->isObject()) throw MapDecodeError(path, "expected an object of events, each a list of lines");
    // Unknown events count towards the 64 as well, which bounds the work and the number of
    // warnings one rider can cause here.
    if (member->members().size() > static_cast<std::size_t>(MapCastRider::mostEvents))
        throw MapDecodeError(path, "too many events");
    // Going by sorted key makes the first fault found independent of the order in which the file
    // writes its events.
    for (const JSONValue::Member* event : themereading::sortedMembers(*member)) {
        const std::string eventPath = path + "." + std::string(event->key());
        const std::span<const JSONValue> items = JSONValue::array(event->value(), eventPath);
        std::vector<std::string> said;
        said.reserve(items.size());
        // This runs before the event's name is looked up, so an item that isn't a text refuses the
        // cast even under an unknown event.
        for (std::size_t j = 0; j < items.size(); ++j)
            said.push_back(JSONValue::string(items[j], JSONValue::elementPath(eventPath, j)));
        const auto& events = MapCastRider::events;
        // The lines of an unknown event skip the count and content rules below: 30 lines under an
        // unknown key give one warning, while 30 under "attack" are an error.
        if (std::find(events.begin(), events.end(), event->key()) == events.end()) {
            issues.push_back(MapIssue::warning("cast.json " + eventPath,
                                               "isn't an event this version knows; its lines are ignored"));
            continue;
        }
        if (said.size() > static_cast<std::size_t>(MapCastRider::linesPerEvent))
            throw MapDecodeError(eventPath, "at most " + std::to_string(MapCastRider::linesPerEvent) +
                                                " lines an event");
        for (std::size_t j = 0; j < said.size(); ++j)
            if (std::optional<std::string> problem = MapCastRider::lineProblem(said[j]))
                throw MapDecodeError(JSONValue::elementPath(eventPath, j), std::move(*problem));
        // A known event with an empty list still gets an entry, so a key in the map does not
        // promise a line to say.
        lines.emplace(std::string(event->key()), std::move(said));
    }
    return lines;
}

// ids is shared by all riders of the file. Warnings go straight into issues, so those added before
// a throw survive it.
MapCastRider readRider(const JSONValue& json, const std::string& path, const Skins& skins,
                       std::set<std::string, std::less<>>& ids, std::vector<MapIssue>& issues) {
    JSONFields fields(json, path);
    MapCastRider rider;
    rider.id = fields.string("id");
    if (!MapText::isIdentifier(rider.id))
        throw MapDecodeError(fields.at("id"),
                             themereading::quoted(rider.id) +
                                 " isn't allowed: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
    // The id is claimed before the other fields are read, so a repeated id is reported ahead of
    // any fault in the second rider's name, emoji or lines.
    if (!ids.insert(rider.id).second)
        throw MapDecodeError(fields.at("id"), themereading::quoted(rider.id) + " is used by two riders");
    rider.name = fields.string("name");
    if (std::optional<std::string> problem = MapCastRider::riderNameProblem(rider.name))
        throw MapDecodeError(fields.at("name"), std::move(*problem));
    rider.emoji = fields.string("emoji");
    // This comes before the rude check, so two emoji in a row are reported as not being one emoji,
    // whichever they are.
    if (!MapCastRider::isEmoji(rider.emoji))
        throw MapDecodeError(fields.at("emoji"), themereading::quoted(rider.emoji) + " isn't one emoji");
    if (MapCastRider::isRude(rider.emoji))
        throw MapDecodeError(fields.at("emoji"),
                             themereading::quoted(rider.emoji) + " isn't an emoji a rider can have");
    rider.specialty = readSpecialty(fields);
    rider.personality = readPersonality(fields);
    rider.skin = fields.optString("skin");
    // The set holds skin names without a folder or extension; the message adds both to show which
    // file was looked for.
    if (rider.skin && !skins.contains(*rider.skin))
        throw MapDecodeError(fields.at("skin"), themereading::quoted(*rider.skin) +
                                                    " isn't in skins/ (skins/" + *rider.skin + ".json)");
    // The fallbacks here repeat the member defaults of MapCastRider, and the two have to be
    // changed together.
    rider.strength = ranged(fields, "strength", 0.8, 1.2).value_or(1.0);
    rider.aggression = ranged(fields, "aggression", 0, 1).value_or(0.5);
    rider.chattiness = ranged(fields, "chattiness", 0, 1).value_or(0.5);
    rider.bio = readBio(fields);
    rider.lines = readLines(fields, issues);
    // unknownKeys is given no list of known names, so it has to come after every field has been
    // asked for. A rider that throws earlier never gets these warnings.
    for (const std::string& key : fields.unknownKeys())
        issues.push_back(MapIssue::warning("cast.json " + fields.at(key), std::string(unknownField)));
    return rider;
}

} // namespace

// Only the offensive verdict is open to a second opinion; every other problem that NameRules finds
// is returned as it is.
std::optional<std::string> MapCastRider::riderNameProblem(std::string_view name) {
    const std::optional<NameRules::Problem> problem = NameRules::check(name);
    if (!problem) return std::nullopt;
    // The game's name rules judge generously; a map's cast is refused only for a name the map
    // text rules find rude as well.
    if (*problem == NameRules::Problem::offensive && !MapText::isOffensive(name, true)) return std::nullopt;
    return message(*problem);
}

std::optional<std::string> MapCastRider::lineProblem(std::string_view line) {
    if (line.empty()) return "can't be empty";
    // The length is that of the line as written, before anything is filled in: "{gap}" counts as
    // five characters.
    if (const std::size_t count = graphemeCount(line); count > static_cast<std::size_t>(lineLength))
        return tooLong(lineLength, count);

    // Each placeholder stands in the skeleton as one letter, so the line's own characters are
    // judged by the blurb rule and its placeholders are not.
    std::string skeleton;
    std::size_t at = 0;
    // Copies the text between placeholders and puts X for each one: "Only {gap} left" becomes
    // "Only X left". at marks the first character not yet copied.
    for (std::size_t open = line.find('{'); open != std::string_view::npos; open = line.find('{', at)) {
        skeleton.append(line.substr(at, open - at));
        // The nearest closing brace ends the name, so in "{a{gap}" the name is "a{gap", which is
        // refused as unknown. Placeholders therefore can't nest.
        const std::size_t close = line.find('}', open + 1);
        if (close == std::string_view::npos) return "a \u201C{\u201D with no \u201C}\u201D";
        const std::string_view name = line.substr(open + 1, close - open - 1);
        if (std::find(placeholders.begin(), placeholders.end(), name) == placeholders.end())
            return fillInSentence(name);
        skeleton += 'X';
        at = close + 1;
    }
    skeleton.append(line.substr(at));
    // The loop has consumed the closing brace of each placeholder, so one that is left in the
    // skeleton has no opening brace before it, as in "go } now".
    if (skeleton.find('}') != std::string::npos) return "a \u201C}\u201D with no \u201C{\u201D";
    if (std::optional<std::string> problem = MapText::problem(skeleton, MapText::Kind::blurb)) return problem;

    // Here the placeholders are cut out with nothing in their place, unlike in the skeleton.
    // "ab{gap}cd" is judged as "abcd", so a word can't hide by being split around a placeholder.
    std::string rest(line);
    for (const std::string_view placeholder : placeholders) {
        const std::string braced = "{" + std::string(placeholder) + "}";
        // erase pulls the following text back to found, so the search goes on from there and not
        // from beyond it.
        for (std::size_t found = rest.find(braced); found != std::string::npos;
             found = rest.find(braced, found))
            rest.erase(found, braced.size());
    }
    if (MapText::isOffensive(rest, false)) return "has a word Rovan doesn't allow";
    return std::nullopt;
}

bool MapCastRider::isEmoji(std::string_view text) {
    // graphemeEnds gives one end for each grapheme, so a flag made of two regional indicators
    // passes as one character while two separate faces do not.
    if (text.empty() || graphemeEnds(text).size() != 1) return false;
    std::size_t scalars = 0;
    bool first = true;
    bool fine = true;
    // The callback can't stop the walk, so a failure is kept in fine and no later scalar can set
    // it back to true.
    forScalars(text, [&](UChar32 c) {
        // A first scalar within ASCII is a keycap ("1️⃣") or a plain sign, never a picture.
        if (first && c < 0x80) fine = false;
        first = false;
        if (++scalars > 16 || !isEmojiScalar(c)) fine = false;
    });
    return fine;
}

std::size_t MapCastRider::hash() const {
    ValueHash h;
    h.field(id).field(name).field(emoji).field(skin).field(specialty).field(personality);
    h.field(strength).field(aggression).field(chattiness).field(bio);
    // The number of events goes in ahead of the entries. The map iterates in key order, so equal
    // riders feed the hash the same sequence.
    h.add(lines.size());
    for (const auto& [event, said] : lines)
        h.field(event).field(said);
    return h.value;
}

// Looks at every scalar and not only the first, so a listed emoji is still found when a skin tone
// or joiner follows it.
bool MapCastRider::isRude(std::string_view text) {
    bool rude = false;
    forScalars(text, [&](UChar32 c) {
        // The negative value of an ill-formed sequence becomes a very large char32_t here and
        // matches nothing in the table.
        if (std::find(rudeEmoji.begin(), rudeEmoji.end(), static_cast<char32_t>(c)) != rudeEmoji.end())
            rude = true;
    });
    return rude;
}

MapCastRider::Read MapCastRider::read(voveravu::ByteView data, const Skins& skins,
                                      const MapWadLimits& limits) {
    Read result;
    // Drops the riders read so far, keeps the warnings and puts the error last. It moves result
    // out, so a call must be the last use of it, as in each return below.
    const auto fail = [&](std::string path, std::string message) {
        result.riders.clear();
        result.issues.push_back(MapIssue::error(std::move(path), std::move(message)));
        return std::move(result);
    };
    const auto bytes = static_cast<std::int64_t>(data.size());
    // The size is checked before parsing, so an oversized file costs no parse.
    if (bytes > limits.castBytes)
        return fail("cast.json", "is " + MapPackage::groupedNumber(bytes) + " bytes; at most " +
                                     MapPackage::groupedNumber(limits.castBytes));
    JSONValue json;
    try {
        json = JSONValue::parse(data, parseLimits);
    } catch (const JSONParseError& e) {
        return fail("cast.json", "isn't valid JSON (" + std::string(e.what()) + ")");
    }
    try {
        // The root has an empty path, so paths in messages start at a member's name, and the
        // handler below leaves out the path when the fault is in the root itself.
        JSONFields fields(json, "");
        std::set<std::string, std::less<>> ids;
        const std::span<const JSONValue> riders =
            JSONValue::array(fields.need("riders"), fields.at("riders"));
        for (std::size_t i = 0; i < riders.size(); ++i)
            result.riders.push_back(
                readRider(riders[i], JSONValue::elementPath("riders", i), skins, ids, result.issues));
        // Counted after every rider is read, so a fault inside a rider is the one reported.
        if (static_cast<std::int64_t>(result.riders.size()) > limits.castRiders)
            throw MapDecodeError(fields.at("riders"), "at most " + std::to_string(limits.castRiders) +
                                                          " riders; this has " +
                                                          std::to_string(result.riders.size()));
        for (const std::string& key : fields.unknownKeys())
            result.issues.push_back(MapIssue::warning("cast.json " + key, std::string(unknownField)));
    } catch (const MapDecodeError& e) {
        return fail(e.path.empty() ? "cast.json" : "cast.json " + e.path, e.message);
    } catch (const std::exception& e) {
        // Catches what is neither a parse nor a decode error, so that other standard exceptions
        // also end as an issue and do not reach the caller.
        return fail("cast.json", e.what());
    }
    return result;
}

} // namespace rovancore
