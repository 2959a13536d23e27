// The rules with which race fields are filled with bots made for one race, applied alike by every
// peer: which races are filled and to what size, the race's fixed list of slots (who rides each and
// how strong), which fill riders in the pen keep their places and which slots are still open, the
// order in which riders' devices take turns after the servers, and whether a rider's card fits the
// race's fill list. Everything follows from the race's identifier alone, so no peer needs to ask
// another. All operations are pure except the process-wide slot cache, which guards itself, so any
// thread may call every member.
#pragma once

#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanWire/PeerCard.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

struct FieldFill final {
    FieldFill() = delete;

    // Field sizes: a server fills a category race to serverField and a race without a category
    // to openField; a rider's device fills to deviceField.
    static constexpr std::int64_t serverField = 24;
    static constexpr std::int64_t openField = 30;
    static constexpr std::int64_t deviceField = 12;
    // Most slots a race has.
    static constexpr std::int64_t places = 40;
    // Most fill riders one device runs at once.
    static constexpr std::int64_t perDevice = 8;
    // Seconds: servers fill races starting sooner than serverFrom; the first device's turn comes
    // deviceFrom before the start, each further device's deviceStep closer, never closer than
    // lastTurn; a fill rider unwanted for longer than settle leaves the pen.
    static constexpr double serverFrom = 180;
    static constexpr double deviceFrom = 25;
    static constexpr double deviceStep = 6;
    static constexpr double lastTurn = 3;
    static constexpr double settle = 4;
    // Races the slot cache holds before it is emptied whole.
    static constexpr std::size_t cachedRaces = 200;
    // How far a card's W/kg may be from its slot's: the card carries it as a decimal number.
    static constexpr double wkgTolerance = 0.006;

    // One place of a race's fill list.
    struct Slot {
        std::int64_t index = 0; // 1 to places
        CastMember member;
        double wkg = 0;                            // to 0.01
        RiderCategory category = RiderCategory::d; // the race's, or for an open race that of wkg

        bool operator==(const Slot&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    // One rider standing in a race's pen as the fill rules see it.
    struct PenRider {
        voveravu::Bytes key; // public key
        bool isPerson = false;
        std::optional<std::int64_t> slot{}; // the slot a fill rider claims
        std::optional<std::string> cast{};  // the cast member id a fill rider claims

        bool operator==(const PenRider&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Band {
        double low, high; // W/kg, both included
    };

    // Whether the event is filled at all: a race that is public, or a practice race.
    static bool fills(const EventSpec& event);
    // The field size to fill to: deviceField for a device; for a server openField without a
    // category, else serverField.
    static std::int64_t size(const EventSpec& event, bool server);
    // The fill riders' strengths by race category; none: an open race.
    static Band band(std::optional<RiderCategory> category);
    // The race key (EventSpec::race64) in 16 lower-case hex digits: a fill rider's botFill.
    static std::string tag(std::uint64_t key);
    // The race's slots in index order; the same event always gives the same list.
    static std::vector<Slot> slots(const EventSpec& event);

    // The fill riders that keep their places when the field holds size riders: none unless a
    // person waits; one rider per slot (the lowest key bytewise), lowest slots first, as many as
    // the riders without a slot leave room for.
    static std::vector<PenRider> kept(std::span<const PenRider> pen, std::int64_t size);
    // The same at the race's server size.
    static std::vector<PenRider> kept(std::span<const PenRider> pen, const EventSpec& race);
    static bool keeps(voveravu::ByteView key, std::int64_t slot, std::span<const PenRider> pen,
                      const EventSpec& race);
    // The slots new fill riders should take now: none unless the race is filled and a person waits;
    // never a kept rider's slot nor a member who stands in the pen under any key.
    static std::vector<Slot> open(const EventSpec& event, std::span<const PenRider> pen, bool server);
    // Seconds before the start at which this device's turn to fill comes (hosts: the keys of the
    // devices that fill the race, this one's included); none when me is not among them.
    static std::optional<double> deviceTurn(voveravu::ByteView me, std::span<const voveravu::Bytes> hosts);

    // Whether a rider is a proper fill rider of the race, or no fill rider at all. This compares
    // what the card claims with the race's fill list and nothing more: any peer can put the same
    // claims on its card, so a true answer grants no trust in the sender, its key or its results.
    static bool isGenuine(const std::optional<std::string>& fill, std::optional<std::int64_t> slot,
                          const std::optional<std::string>& cast, const std::optional<std::string>& style,
                          std::optional<double> wkg, bool isBot, const EventSpec& race);
    static bool isGenuine(const rovanwire::PeerCard& card, const EventSpec& race);
};

} // namespace rovancore
