/*
 * Packs a race into a short letter code and turns such a code back into an event or an invitation.
 * When writing, ordinaryLettersOf packs the fields into one 64-bit number and spells it five bits
 * at a time; makeCustom then appends the version and the map prefix. When reading, letters cleans
 * the text first, and the later steps count on its output holding alphabet letters alone. read
 * chooses by length and version between decode, which gives an event directly, and invite, whose
 * custom result goes to answer.
 */
#include "RovanCore/Multiplayer/PrivateCode.hpp"

#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovancore {

namespace {

constexpr std::uint64_t minuteLimit = std::uint64_t{1} << 23;
constexpr std::size_t ordinaryLetters = 11;
constexpr std::size_t prefixBytes = 12;

// The digit of an alphabet letter, -1 for any other character.
constexpr std::array<int, 256> digitTable = [] {
    std::array<int, 256> table{};
    table.fill(-1);
    for (std::size_t k = 0; k < PrivateCode::alphabet.size(); ++k)
        table[static_cast<unsigned char>(PrivateCode::alphabet[k])] = static_cast<int>(k);
    return table;
}();

int digit(char letter) {
    return digitTable[static_cast<unsigned char>(letter)];
}

// The start minute, or none when it does not fit 23 bits or the start is no number.
std::optional<std::uint64_t> startMinute(double start) {
    // The range is tested before the cast, since converting a double that does not fit the integer
    // type is undefined. Seconds are cut off: a start 119 seconds after the epoch becomes minute
    // 1.
    const double minutes = (start - PrivateCode::epoch) / 60;
    if (std::isnan(minutes)) return std::nullopt;
    if (minutes < 0) return 0;
    if (minutes >= static_cast<double>(minuteLimit)) return std::nullopt;
    return static_cast<std::uint64_t>(minutes);
}

// The 11 letters of V, without dashes; none when the start or the map field does not fit.
std::optional<std::string> ordinaryLettersOf(RideMode mode, std::int64_t map, std::int64_t laps, double start,
                                             std::uint16_t nonce, std::optional<std::int64_t> waitFor) {
    // A map out of range is refused while laps are clamped (70 become 63), because a clamped map
    // number would name another map.
    if (map < 0 || map > 31) return std::nullopt;
    const auto minute = startMinute(start);
    if (!minute) return std::nullopt;
    // Mode 3, map 2 and 5 laps without waitFor give 3 × 2048 + 2 × 64 + 5 = 6277. The shift by 39
    // below lifts these 16 bits over the 23 minute bits and the 16 nonce bits.
    const auto head = (std::uint64_t{waitFor ? 1u : 0u} << 15) | (std::uint64_t{toRaw(mode) & 15u} << 11) |
                      (static_cast<std::uint64_t>(map) << 6) |
                      static_cast<std::uint64_t>(std::clamp<std::int64_t>(laps, 0, 63));
    std::uint64_t field = nonce;
    if (waitFor)
        field = (field & ~std::uint64_t{63}) |
                static_cast<std::uint64_t>(std::clamp<std::int64_t>(*waitFor, 0, 63));
    std::uint64_t v = (head << 39) | (*minute << 16) | field;
    std::string out(ordinaryLetters, '0');
    for (std::size_t i = ordinaryLetters; i-- > 0; v >>= 5)
        out[i] = PrivateCode::alphabet[v & 31];
    return out;
}

// Letters joined in groups of the given sizes with "-".
std::string grouped(std::string_view letters, std::initializer_list<std::size_t> sizes) {
    // The sizes must add up to the number of letters: letters past the sum are left out, and
    // substr throws when a group begins past the end.
    std::string out;
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        if (!out.empty()) out.push_back('-');
        out.append(letters.substr(at, size));
        at += size;
    }
    return out;
}

// Reads at most 11 letters, 55 bits, so the extension of a custom code cannot push the head out of
// the value. The letters must be in the alphabet: the -1 of digit would set all the bits.
std::uint64_t valueOf(std::string_view letters) {
    std::uint64_t v = 0;
    for (const char c : letters.substr(0, ordinaryLetters))
        v = (v << 5) | static_cast<std::uint64_t>(digit(c));
    return v;
}

// The fields of V shared by every kind of code.
struct Fields {
    std::uint64_t mode = 0;
    std::int64_t map = 0;
    std::int64_t laps = 0;
    double start = 0;
    std::uint32_t nonce = 0;
    std::optional<std::int64_t> waitFor;
};

Fields fieldsOf(std::uint64_t v) {
    Fields f;
    f.mode = (v >> 50) & 15;
    f.map = static_cast<std::int64_t>((v >> 45) & 31);
    f.laps = static_cast<std::int64_t>((v >> 39) & 63);
    f.start = PrivateCode::epoch + static_cast<double>((v >> 16) & (minuteLimit - 1)) * 60;
    f.nonce = static_cast<std::uint32_t>(v & 0xFFFF);
    if ((v >> 54) & 1) f.waitFor = static_cast<std::int64_t>(v & 63);
    return f;
}

// The twelfth letter holds the four version bits and the first prefix bit, which the halving
// drops: digits 2 and 3 both give version 1. Needs at least 12 letters.
int versionOf(std::string_view letters) {
    return digit(letters[ordinaryLetters]) / 2;
}

// Steps 3 and 4 of reading: the race when its map is at hand, else the invitation when it is a
// custom map the link agrees with.
PrivateCode::Reading answer(const RaceInvite& invite) {
    // A link whose map id contradicts the code yields no event here and fails the next test too,
    // so it ends as invalid.
    if (auto event = invite.event()) return PrivateCode::Reading::race(std::move(*event));
    if (invite.isCustom() && invite.linkMatchesCode()) return PrivateCode::Reading::needsMap(invite);
    return PrivateCode::Reading::invalid();
}

} // namespace

PrivateCode::Reading PrivateCode::Reading::race(EventSpec event) {
    Reading r;
    r.kind = Kind::race;
    r.event = std::move(event);
    return r;
}

PrivateCode::Reading PrivateCode::Reading::needsMap(RaceInvite invite) {
    Reading r;
    r.kind = Kind::needsMap;
    r.invite = std::move(invite);
    return r;
}

PrivateCode::Reading PrivateCode::Reading::needsNewerApp() {
    Reading r;
    r.kind = Kind::needsNewerApp;
    return r;
}

PrivateCode::Reading PrivateCode::Reading::invalid() {
    return Reading{};
}

std::optional<std::string> PrivateCode::make(RideMode mode, std::int64_t mapIndex, std::int64_t laps,
                                             double start, std::uint16_t nonce,
                                             std::optional<std::int64_t> waitFor) {
    const auto letters = ordinaryLettersOf(mode, mapIndex, laps, start, nonce, waitFor);
    if (!letters) return std::nullopt;
    return grouped(*letters, {4, 4, 3});
}

std::uint16_t PrivateCode::organiserTag(voveravu::ByteView key) {
    const auto d = voveravu::sha256(key);
    // Bytes 0xAB and 0xCD give 0xABCD >> 6 = 687, a value of ten bits.
    return static_cast<std::uint16_t>(((unsigned{d[0]} << 8) | d[1]) >> 6);
}

std::optional<std::string> PrivateCode::makeOrganiserStarts(RideMode mode, std::int64_t mapIndex,
                                                            std::int64_t laps, double made,
                                                            voveravu::ByteView organiserKey) {
    // Shifting the tag up by six clears the bits that waitFor takes: tag 687 becomes 0xABC0, and
    // waitFor 1 makes the field 0xABC1.
    return make(mode, mapIndex, laps, made, static_cast<std::uint16_t>(organiserTag(organiserKey) << 6), 1);
}

std::optional<std::string> PrivateCode::makeCustom(RideMode mode, std::string_view mapID, std::int64_t route,
                                                   std::int64_t laps, double start, std::uint16_t nonce,
                                                   std::optional<std::int64_t> waitFor) {
    // Has to come before fromHex, whose result is dereferenced below without a test.
    if (!CustomMapNet::isMapID(mapID)) return std::nullopt;
    const auto head = ordinaryLettersOf(mode, route, laps, start, nonce, waitFor);
    if (!head) return std::nullopt;
    const auto prefix = voveravu::fromHex(mapID.substr(0, 2 * prefixBytes));
    // 100 bits, version first; read five at a time from the top.
    std::array<bool, 100> bits{};
    // Bit b of prefix byte i lands at 4 + 8 × i + b, so the last one is 4 + 88 + 7 = 99. A map id
    // that begins with a0 gives 00011 01000, the letters "3" and "8".
    for (int b = 0; b < 4; ++b)
        bits[static_cast<std::size_t>(b)] = (customVersion >> (3 - b)) & 1;
    for (std::size_t i = 0; i < prefixBytes; ++i)
        for (int b = 0; b < 8; ++b)
            bits[4 + i * 8 + static_cast<std::size_t>(b)] = ((*prefix)[i] >> (7 - b)) & 1;
    std::string extension;
    for (std::size_t at = 0; at < bits.size(); at += 5) {
        int d = 0;
        for (std::size_t b = 0; b < 5; ++b)
            d = (d << 1) | (bits[at + b] ? 1 : 0);
        extension.push_back(alphabet[static_cast<std::size_t>(d)]);
    }
    return grouped(*head, {4, 4, 3}) + "-" + grouped(extension, {5, 5, 5, 5});
}

std::optional<std::string> PrivateCode::makeCustomOrganiserStarts(RideMode mode, std::string_view mapID,
                                                                  std::int64_t route, std::int64_t laps,
                                                                  double made,
                                                                  voveravu::ByteView organiserKey) {
    return makeCustom(mode, mapID, route, laps, made,
                      static_cast<std::uint16_t>(organiserTag(organiserKey) << 6), 1);
}

std::string PrivateCode::letters(std::string_view text) {
    std::string out;
    for (char c : uppercased(text)) {
        // Replaced before the digit test, which would drop them: "o1l-u" becomes "011", as neither
        // the dash nor U has a digit. Cleaning a cleaned text changes nothing, so read, invite and
        // decode can hand it on to one another.
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        if (digit(c) >= 0) out.push_back(c);
    }
    return out;
}

bool PrivateCode::isComplete(std::string_view text) {
    const std::size_t n = letters(text).size();
    // 13 to 30 letters are an unfinished custom code. More than 31 count as complete, though read
    // refuses them under version 1.
    return n == 11 || n == 12 || n >= static_cast<std::size_t>(customLetters);
}

std::optional<EventSpec> PrivateCode::decode(std::string_view code) {
    std::string l = letters(code);
    if (l.size() == ordinaryLetters + 1) {
        if (!riderCategoryFromRaw(l.substr(ordinaryLetters))) return std::nullopt;
        l.pop_back();
    }
    if (l.size() != ordinaryLetters) return std::nullopt;
    const Fields f = fieldsOf(valueOf(l));
    const auto mode = rideModeFromRaw(static_cast<std::uint8_t>(f.mode));
    if (!mode) return std::nullopt;
    const auto design = MapLibrary::findIndex(f.map);
    if (!design || !MapLibrary::isMultiplayer(design->id)) return std::nullopt;
    // RaceInvite::event builds its event with the same arguments; keep the two alike, or one code
    // would name different events by different paths.
    return EventSpec(*mode, design->id, f.laps, f.start, f.laps == 0 ? 45 : 0, std::nullopt, true, f.nonce,
                     std::nullopt, std::nullopt, std::nullopt, f.waitFor);
}

std::optional<RaceInvite> PrivateCode::invite(std::string_view code) {
    const std::string l = letters(code);
    if (l.size() == ordinaryLetters || l.size() == ordinaryLetters + 1) {
        const auto event = decode(l);
        if (!event) return std::nullopt;
        const auto design = event->design();
        if (!design) return std::nullopt;
        RaceInvite invite;
        invite.map = RaceInvite::Map::rovan(design->index);
        invite.mode = event->mode;
        invite.laps = event->laps;
        invite.start = event->start;
        invite.nonce = event->nonce;
        invite.waitFor = event->waitFor;
        return invite;
    }
    if (l.size() != static_cast<std::size_t>(customLetters) || versionOf(l) != customVersion)
        return std::nullopt;
    const Fields f = fieldsOf(valueOf(l));
    const auto mode = rideModeFromRaw(static_cast<std::uint8_t>(f.mode));
    if (!mode) return std::nullopt;
    // The 100 extension bits; the 96 after the version are the prefix.
    voveravu::Bytes prefix(prefixBytes, 0);
    // Undoes the packing in makeCustom. Bit 4 is the lowest bit of l[11] and sets 0x80 of byte 0;
    // bit 99 is the lowest of l[30] and sets 0x01 of byte 11. Bits are only ever set, so the
    // prefix must start zeroed.
    for (std::size_t bit = 4; bit < 100; ++bit) {
        const int d = digit(l[ordinaryLetters + bit / 5]);
        if ((d >> (4 - bit % 5)) & 1)
            prefix[(bit - 4) / 8] |= static_cast<std::uint8_t>(0x80 >> ((bit - 4) % 8));
    }
    RaceInvite invite;
    invite.map = RaceInvite::Map::custom(std::move(prefix), f.map);
    invite.mode = *mode;
    invite.laps = f.laps;
    invite.start = f.start;
    invite.nonce = f.nonce;
    invite.waitFor = f.waitFor;
    return invite;
}

PrivateCode::Reading PrivateCode::read(std::string_view code) {
    const std::string l = letters(code);
    if (l.size() > ordinaryLetters + 1) {
        const int version = versionOf(l);
        if (version == 0) return Reading::invalid();
        // Tested before the exact length, so a code of 13 letters or more with a twelfth digit of
        // 4 or above gets this answer.
        if (version >= 2) return Reading::needsNewerApp();
        const auto made = invite(l);
        if (!made) return Reading::invalid();
        return answer(*made);
    }
    if (auto event = decode(l)) return Reading::race(std::move(*event));
    return Reading::invalid();
}

PrivateCode::Reading PrivateCode::read(const RaceLink::Parts& link) {
    const std::string l = letters(link.code);
    if (l.size() > ordinaryLetters + 1) {
        if (auto made = invite(l)) {
            // Both must be in place before answer, which finds the map by this id and compares it
            // with the code. An ordinary code never gets here, so its link's map id and download
            // are ignored.
            made->mapID = link.mapID;
            made->download = link.download;
            return answer(*made);
        }
    }
    return read(l);
}

} // namespace rovancore
