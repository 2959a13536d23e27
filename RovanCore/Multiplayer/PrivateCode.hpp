// Private race codes: a race that is on no calendar, named by a short code that riders share.
// Every application turns one code into one event, and so into one race id, so the code is a wire
// format: its alphabet, epoch, bit layout and grouping never change.
//
// The 11 letters carry a 55-bit value V, most significant letter first, 5 bits a letter:
//   bit 54      waitFor present
//   bits 50-53  ride mode (raw number, 0 to 10)
//   bits 45-49  built-in map index, or the route number on a custom map (0 to 31)
//   bits 39-44  laps (0 to 63)
//   bits 16-38  start minute, whole minutes from `epoch`
//   bits 0-15   the nonce field; with waitFor its low 6 bits hold waitFor instead (the reader
//               still takes all 16 bits as the nonce)
// Written "XXXX-XXXX-XXX". A custom code adds 20 letters (100 bits): the version (4 bits, 0001)
// and the map id's first 12 bytes, most significant bit first, in four groups of 5.
//
// The organiser's tag, which an organiser-start code carries in nonce bits 6 to 15, is the top 10
// bits of SHA-256 of the organiser's 32-byte public key: (d[0] × 256 + d[1]) >> 6.
//
// Pure functions of their arguments and the map library; any thread may call them.
#pragma once

#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RaceInvite.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct PrivateCode {
    PrivateCode() = delete;

    // Crockford's Base32 digits: letter k is the digit k.
    static constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    static constexpr std::string_view codeAlphabet = alphabet;
    static constexpr double epoch = 1767225600; // 2026-01-01 00:00 UTC
    static constexpr int customVersion = 1;
    static constexpr int customLetters = 31;

    // What a code names.
    struct Reading {
        enum class Kind : std::uint8_t { race, needsMap, needsNewerApp, invalid };
        Kind kind = Kind::invalid;
        std::optional<EventSpec> event;   // race
        std::optional<RaceInvite> invite; // needsMap

        static Reading race(EventSpec event);
        static Reading needsMap(RaceInvite invite);
        static Reading needsNewerApp();
        static Reading invalid();
        bool operator==(const Reading&) const = default;
    };

    // The ordinary code. The start counts in whole minutes from the epoch (0 before it); laps and
    // waitFor are held to 0-63. None for a map index outside 0-31, a start minute of 2^23 or more
    // (from 2041-12-13 10:08 UTC), or a start that is no number.
    static std::optional<std::string> make(RideMode mode, std::int64_t mapIndex, std::int64_t laps,
                                           double start, std::uint16_t nonce,
                                           std::optional<std::int64_t> waitFor);
    // A code its organiser starts by hand: made now, waitFor 1, the organiser's tag in the nonce.
    static std::optional<std::string> makeOrganiserStarts(RideMode mode, std::int64_t mapIndex,
                                                          std::int64_t laps, double made,
                                                          voveravu::ByteView organiserKey);
    static std::uint16_t organiserTag(voveravu::ByteView key);
    // The custom code; none as for make, for a map id that is not 64 lower-case hex digits, or a
    // route outside 0-31.
    static std::optional<std::string> makeCustom(RideMode mode, std::string_view mapID, std::int64_t route,
                                                 std::int64_t laps, double start, std::uint16_t nonce,
                                                 std::optional<std::int64_t> waitFor);
    static std::optional<std::string> makeCustomOrganiserStarts(RideMode mode, std::string_view mapID,
                                                                std::int64_t route, std::int64_t laps,
                                                                double made, voveravu::ByteView organiserKey);

    // The code letters of a typed or pasted text: upper-cased (root locale), O read as 0, I and L
    // as 1, everything outside the alphabet dropped.
    static std::string letters(std::string_view text);
    // 11 or 12 letters, or 31 and more.
    static bool isComplete(std::string_view text);
    // The race of an ordinary code (a twelfth letter A to D is allowed and ignored) on a built-in
    // multiplayer map.
    static std::optional<EventSpec> decode(std::string_view code);
    // The invitation of an ordinary code, or of a custom code of version 1.
    static std::optional<RaceInvite> invite(std::string_view code);
    static Reading read(std::string_view code);
    // A link's code, with its map id and download address given to a custom invitation.
    static Reading read(const RaceLink::Parts& link);
};

} // namespace rovancore
