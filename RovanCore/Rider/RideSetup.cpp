/*
 * Names, labels and scales the four difficulty levels, and turns a ride setup into JSON and back.
 * Reading starts from a setup that already holds its defaults and overwrites only what the JSON
 * supplies, so toJSON and fromJSON must keep using the same member names. The raw difficulty texts
 * that toJSON writes are the ones fromJSON looks up again, through one shared table.
 */
#include "RovanCore/Rider/RideSetup.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {
namespace {

// In the order of the enumerators. These texts go into stored JSON, so changing one leaves setups
// already saved with a difficulty the reader no longer knows.
constexpr std::array<std::string_view, 4> difficultyTexts{"chill", "matched", "spicy", "brutal"};

} // namespace

std::string_view toRaw(Difficulty difficulty) {
    return textOf(difficultyTexts, difficulty);
}

std::optional<Difficulty> difficultyFromRaw(std::string_view raw) {
    return fromTexts<Difficulty>(difficultyTexts, raw);
}

std::string title(Difficulty difficulty) {
    constexpr std::string_view note = "How strong the computer riders are. Short.";
    switch (difficulty) {
    case Difficulty::chill:
        return tr("Chill", note);
    case Difficulty::matched:
        return tr("Matched", note);
    case Difficulty::spicy:
        return tr("Spicy", note);
    case Difficulty::brutal:
        return tr("Brutal", note);
    }
    // Reached only by a value outside the four enumerators, such as one cast from a number.
    return {};
}

std::string blurb(Difficulty difficulty) {
    constexpr std::string_view note =
        "What a strength of the computer riders means. \"Harder\" is the ride screen's button that raises "
        "the rider's effort.";
    switch (difficulty) {
    case Difficulty::chill:
        return tr("They'll let you win if you ride the plan", note);
    case Difficulty::matched:
        return tr("Ride your targets for mid-pack; use Harder to win", note);
    case Difficulty::spicy:
        return tr("You'll need a few taps of Harder", note);
    case Difficulty::brutal:
        return tr("No mercy, and they don't wait for you", note);
    }
    return {};
}

// Matched lies just under 1: a figure of 200 becomes 196 there and 216 at brutal.
double scale(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::chill:
        return 0.92;
    case Difficulty::matched:
        return 0.98;
    case Difficulty::spicy:
        return 1.03;
    case Difficulty::brutal:
        return 1.08;
    }
    // A value outside the enumerators gets the neutral factor.
    return 1;
}

std::vector<std::string> RideSetup::everyone() {
    std::vector<std::string> ids;
    for (const auto& bot : BotProfile::roster())
        ids.push_back(bot.id);
    return ids;
}

CourseRequest RideSetup::defaultRequest() {
    CourseRequest request;
    request.solo = SoloPlan{};
    return request;
}

JSONValue RideSetup::toJSON() const {
    return JSONValue::makeObject({
        {"request", request.toJSON()},
        {"opponentIDs", JSONValue::strs(opponentIDs)},
        {"difficulty", JSONValue(toRaw(difficulty))},
        {"scenery", scenery.toJSON()},
    });
}

RideSetup RideSetup::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RideSetup setup;
    if (const JSONValue* member = fields.value("request")) {
        setup.request = CourseRequest::fromJSON(*member, fields.at("request"));
        // Keeps the rule of defaultRequest(): a setup read here carries a solo plan whatever the
        // JSON held.
        if (!setup.request.solo) setup.request.solo = SoloPlan{};
    }
    if (fields.value("opponentIDs")) {
        setup.opponentIDs = fields.strings("opponentIDs");
        // Same ids, same order, same count: those four in another order, or only three of them,
        // stay as stored.
        if (std::equal(setup.opponentIDs.begin(), setup.opponentIDs.end(), oldDefault.begin(),
                       oldDefault.end()))
            setup.opponentIDs = everyone();
    }
    readCase(fields, "difficulty", difficultyFromRaw, "a difficulty", setup.difficulty);
    if (const JSONValue* member = fields.value("scenery")) {
        // The assignment happens only after a successful read, so a failure leaves the default
        // scenery in place. Other kinds of exception still pass through.
        try {
            setup.scenery = SceneryChoice::fromJSON(*member, fields.at("scenery"));
        } catch (const MapDecodeError&) {
            // A scenery this version cannot read is no reason to lose the rest of the setup.
        }
    }
    return setup;
}

} // namespace rovancore
