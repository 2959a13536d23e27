// A net bot's construction: its body, brains, lap and start place, its public card, and the
// records and ages of fill bots.
#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace rovancore {

namespace {

// Turns a stored record and its key into a rider that comes out the same wherever it is built:
// mass, brain seeds and start place derive from a hash of the public key, while colours can fall
// back on a hash of the name. The card is made first, by a static function, because the node needs
// it before the bot exists. The constructor then works out mass and category again, so it must get
// the record, identity, W/kg and fill the card was made from. A fill rider takes its record and
// category from its slot.
constexpr std::string_view botApp = "rovan-bot/1.0";

std::string keyHexOf(const voveravu::Identity& identity) {
    return voveravu::hex(identity.publicKey());
}

// Every per-bot seed starts from the stable hash of the key's hex, never negative.
std::uint64_t seedOf(const voveravu::Identity& identity) {
    return static_cast<std::uint64_t>(voveravu::hashValueStable(keyHexOf(identity)));
}

bool isWoman(const BotRecord& record) {
    return record.resolvedGender() == RiderGender::woman;
}

// The home map's design, else the catalogue's first multiplayer design.
MapLibrary::Design homeDesign(std::string_view homeMap) {
    if (auto design = MapLibrary::find(homeMap)) return design;
    const auto designs = MapLibrary::multiplayer();
    if (designs.empty())
        throw std::runtime_error("no map for a bot to ride: \"" + std::string(homeMap) +
                                 "\" is unknown and there is no multiplayer map");
    return designs.front();
}

// From the W/kg itself, as the fleet's preview counts it: a power and mass made of it and divided
// again could round 2.5 to just under it.
RiderCategory categoryOf(double wkg, const std::optional<NetBot::Fill>& fill) {
    // The slot's category wins over the W/kg, because the race's fill list has already settled it;
    // in a category race it is the race's own.
    if (fill) return fill->slot.category;
    return riderCategoryOf(wkg, 0); // a weight of 0 takes the value as W/kg
}

} // namespace

// Members initialise in the order the header declares them, not the order written here. That order
// matters: category reads fill_ before fill takes its contents, the brain needs bodyMass, and
// terrain needs lap. An initialiser that uses another member must stay declared after it. The
// initialisers only store the node, so the null check in the body comes before any use of it.
NetBot::NetBot(BotRecord record_, voveravu::Identity identity_, std::shared_ptr<PeerNode> node_, double wkg_,
               std::string homeMap_, rovanwire::PeerCard card_, double now, std::optional<Fill> fill_)
    : record(std::move(record_)), identity(std::move(identity_)), node(std::move(node_)), style(record.style),
      wkg(wkg_), bodyMass(bodyMassOf(style, identity, isWoman(record))), category(categoryOf(wkg, fill_)),
      homeMap(std::move(homeMap_)), card(std::move(card_)), gender(record.resolvedGender()),
      ageBand(card.ageBand ? ageBandFromRaw(*card.ageBand) : std::optional<AgeBand>{}),
      traits(record.castMember() ? record.castMember()->traits
                                 : BotTraits::seeded(identity.publicKey(), style)),
      cast(record.castMember()), fill(std::move(fill_)),
      brain(style, wkg * bodyMass, seedOf(identity),
            BotBrain::dayForm(keyHexOf(identity), LedgerDay::of(now))),
      raceBrain(style, traits, seedOf(identity)), lap(MapLap::of(homeDesign(homeMap))),
      terrain(BotTerrain::of(*lap)), rng(seedOf(identity)),
      key(identity.publicKey().begin(), identity.publicKey().end()), keyHex(keyHexOf(identity)) {
    if (!node) throw std::invalid_argument("a net bot needs its node");
    event = freeRideOn(lap->design().id, now);
    // A lap of no length leaves the rider on the lap line rather than failing the draw.
    const double start = lap->length() > 0 ? rng.uniform(0, lap->length()) : 0;
    // Drawn after the start place from the same generator, so swapping the draws would move the
    // bots. The lanes run from -2 to 2.
    const auto lane = static_cast<std::int64_t>(rng.next(5)) - 2;
    rider.s = start;
    laneGoal = lane;
    laneF = static_cast<double>(lane);
    // The choice depends on the event ridden, so the free ride has to be set first.
    rider.alt = forkChoices(0);
    // With an entry time of now the race is due at once; until it is entered the bot is on its
    // free ride.
    if (fill) planned = Planned{fill->event, now};
}

double NetBot::bodyMassOf(BotStyle style, const voveravu::Identity& identity, bool woman) {
    // The remainder, 0 to 999, places the bot within its style's range, and the result is rounded
    // to whole kilograms. In a range of 60 to 80 a remainder of 500 gives 60 + 20 * 0.5 = 70 kg,
    // or 62 for a woman, who may therefore end below the range.
    const auto h = voveravu::hashValueStable(keyHexOf(identity)) % 1000;
    const BodyMass range = rovancore::bodyMass(style);
    const double mass = static_cast<double>(voveravu::rounded<std::int64_t>(
        range.low + (range.high - range.low) * static_cast<double>(h) / 1000));
    return woman ? mass - 8 : mass;
}

rovanwire::PeerCard NetBot::makeCard(const BotRecord& record, const voveravu::Identity& identity, double wkg,
                                     std::string_view operatorID, std::string_view network,
                                     std::optional<std::int64_t> age, const std::optional<Fill>& fill) {
    // Picks the jersey colour and pattern when there is neither cast member nor profile, so bots
    // of the same name look alike.
    const auto c = static_cast<std::size_t>(voveravu::hashValueStable(record.name));
    const BotProfile* profile = record.profile ? BotProfile::find(*record.profile) : nullptr;
    const CastMember* member = record.castMember();
    const double m = bodyMassOf(record.style, identity, isWoman(record));

    rovanwire::PeerCard card;
    card.name = record.name;
    card.flag = record.flag;
    card.role = rovanwire::PeerCard::Role::rider;
    card.jersey = member ? member->jersey : profile ? profile->colorHex : Kit::colors[c % Kit::colors.size()];
    card.accent = profile && profile->team == "Turbo" ? 0x1A1A22 : 0xFFFFFF;
    card.helmet = 0xD8DEE8;
    const auto classic = JerseyPattern::classic();
    card.pattern = (member    ? member->pattern
                    : profile ? profile->pattern
                              : classic[c % classic.size()])
                       .rawValue();
    card.category = std::string(toRaw(categoryOf(wkg, fill)));
    // Rounded to an even number of kilograms, with the same 9 kg that mass() adds: a body of 71
    // gives 80 / 2 = 40, so 80.
    card.massKg = 2 * voveravu::rounded<std::int64_t>((m + 9) / 2);
    card.app = std::string(botApp);
    card.network = std::string(network);
    card.pow = identity.nonce;
    card.nameSince = 0;
    card.shorts = 0x16161C;
    card.socks = 0xF4F4F6;
    card.shoes = 0xF2F2F2;
    card.bike = card.jersey;
    card.skin = 0xB9C2D3;
    card.bot = true;
    card.botOperator = std::string(operatorID);
    card.botStyle = std::string(toRaw(record.style));
    card.botWkg = wkg;
    if (age) card.ageBand = std::string(toRaw(ageBandOf(*age)));
    if (member) card.botCast = member->id;
    // These two tie the card to one race and one place in it; with the cast id, style and W/kg
    // above they are what FieldFill::isGenuine takes.
    if (fill) {
        card.botFill = FieldFill::tag(fill->event.race64());
        card.botSlot = fill->slot.index;
    }
    return card;
}

BotRecord NetBot::fillRecord(const FieldFill::Slot& slot, const voveravu::Identity& identity) {
    const auto exported = identity.exported();
    BotRecord record;
    record.key = voveravu::base64Encode(exported);
    record.name = slot.member.name();
    record.flag = slot.member.flag;
    record.style = slot.member.style;
    // The same for every fill rider. The slot's W/kg is not copied into the record, so the caller
    // has to pass it on separately.
    record.seed = 0.5;
    record.profile = slot.member.profile;
    record.gender = slot.member.gender;
    record.cast = slot.member.id;
    return record;
}

std::int64_t NetBot::fillAge(const CastMember& member) {
    // The remainder, 0 to 43, plus 22 gives 22 to 65. The suffix gives the age a hash input of its
    // own, apart from the bare id.
    return voveravu::hashValueStable(member.id + "|age") % 44 + 22; // never negative
}

void NetBot::mark(RaceBrain::Keys keys) {
    raceBrain.marked = std::move(keys);
}

} // namespace rovancore
