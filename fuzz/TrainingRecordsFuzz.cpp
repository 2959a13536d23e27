// Reads untrusted bytes as the training records the rider's history stores: a ride's analysis
// (with its stress), a threshold change, a plan enrolment with its changes, and the plan service's
// client settings and sign-in tokens. Nothing but the JSON layer's own errors may escape; a record
// that reads is written back and reads again to an equal value (with an equal hash, where it has
// one).
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"
#include "RovanCore/Plans/PlanEnrolment.hpp"
#include "RovanCore/Training/FTPHistory.hpp"
#include "RovanCore/Training/RideAnalysis.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <cstdlib>
#include <string_view>

using namespace rovancore;

namespace {

constexpr JSONParseLimits changeLimits{.depth = 8, .values = 1'000, .stringBytes = 1'024};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const RideAnalysis analysis = RideAnalysis::read(text);
        const RideAnalysis again = RideAnalysis::read(JSONEmit::orderedCompact(analysis.toJSON()));
        if (!(again == analysis) || again.hash() != analysis.hash()) std::abort();
        (void)analysis.hasPower();
        (void)analysis.hasHeart();
    } catch (const JSONParseError&) {
    } catch (const MapDecodeError&) {
    }
    try {
        const FTPChange change = FTPChange::fromJSON(JSONValue::parse(text, changeLimits));
        const FTPChange again =
            FTPChange::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(change.toJSON())));
        if (!(again == change) || again.hash() != change.hash()) std::abort();
        (void)change.id();
    } catch (const JSONParseError&) {
    } catch (const MapDecodeError&) {
    }
    try {
        const PlanEnrolment enrolment = PlanEnrolment::fromJSON(JSONValue::parse(text, changeLimits));
        const PlanEnrolment again =
            PlanEnrolment::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(enrolment.toJSON())));
        if (!(again == enrolment) || again.hash() != enrolment.hash()) std::abort();
        (void)enrolment.longRideDay();
    } catch (const JSONParseError&) {
    } catch (const MapDecodeError&) {
    }
    try {
        const TrainingPeaks::App app = TrainingPeaks::App::fromJSON(JSONValue::parse(text, changeLimits));
        if (!(TrainingPeaks::App::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(app.toJSON()))) == app))
            std::abort();
        (void)app.description();
    } catch (const JSONParseError&) {
    } catch (const MapDecodeError&) {
    }
    try {
        const TrainingPeaks::Tokens tokens =
            TrainingPeaks::Tokens::fromJSON(JSONValue::parse(text, changeLimits));
        if (!(TrainingPeaks::Tokens::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(tokens.toJSON()))) ==
              tokens))
            std::abort();
        (void)tokens.description();
        (void)tokens.expiresSoon(0);
    } catch (const JSONParseError&) {
    } catch (const MapDecodeError&) {
    }
    return 0;
}
