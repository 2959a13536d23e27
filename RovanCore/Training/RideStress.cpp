/*
 * Scores a ride from power or from heart rate and converts the score to and from JSON. The public
 * power functions first clean their samples through RideSamples and then call helpers that assume
 * finite input. The choice between the two sources is made by counting usable samples, and a
 * heart-based score can still come out as none when its threshold is too low.
 */
#include "RovanCore/Training/RideStress.hpp"

#include "RovanCore/Training/RideSamples.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

constexpr std::size_t npWindow = 30;
// Caps what a single reading can add, at 1.3 squared, or 1.69.
constexpr double largestHeartRatio = 1.3;
constexpr double lowestHeartThreshold = 70;
constexpr std::int64_t fewestHeartReadings = 60;

} // namespace

std::string_view toRaw(StressSource source) {
    switch (source) {
    case StressSource::power:
        return "power";
    case StressSource::heart:
        return "heart";
    case StressSource::none:
        return "none";
    }
    return {};
}

std::optional<StressSource> stressSourceFromRaw(std::string_view raw) {
    for (const auto source : {StressSource::power, StressSource::heart, StressSource::none})
        if (toRaw(source) == raw) return source;
    return std::nullopt;
}

std::size_t RideStress::hash() const {
    return ValueHash::of(seconds, normalizedPower, intensity, tss, kilojoules, source);
}

namespace {

// The calculations below on samples that are all finite (RideSamples' watts), so that a ride's
// samples are looked over once.
double normalizedPowerOfFinite(std::span<const double> watts) {
    const std::size_t n = watts.size();
    if (n == 0) return 0;
    // Too short for one full window.
    if (n < npWindow) {
        double sum = 0;
        for (const double w : watts)
            sum += w;
        return sum / static_cast<double>(n);
    }
    double sum = 0;
    for (std::size_t i = 0; i < npWindow; ++i)
        sum += watts[i];
    // The first window's mean is taken as it is, even below 0.
    double mean = sum / npWindow;
    double total = mean * mean * mean * mean;
    // Slides the window by one sample, adding the one that enters and taking off the one that
    // leaves, so the cost does not grow with the window's length. The first step adds sample 30
    // and removes sample 0.
    for (std::size_t start = 1; start + npWindow <= n; ++start) {
        sum += watts[start + npWindow - 1] - watts[start - 1];
        // A fourth power loses the sign, so a mean below 0, from negative samples or rounding in
        // the running sum, would otherwise raise the result.
        mean = sum <= 0 ? 0 : sum / npWindow;
        total += mean * mean * mean * mean;
    }
    // There are n - 29 windows, 3,571 for an hour. The fourth power favours hard stretches: half
    // the windows at 100 W and half at 300 W give about 253 W, not 200.
    return std::pow(total / static_cast<double>(n - npWindow + 1), 0.25);
}

RideStress powerOfFinite(std::span<const double> watts, double ftp) {
    RideStress stress;
    stress.seconds = static_cast<double>(watts.size());
    stress.normalizedPower = normalizedPowerOfFinite(watts);
    // Also false for NaN, which leaves both figures at 0.
    if (ftp > 0) {
        stress.intensity = stress.normalizedPower / ftp;
        // 3,600 s at 200 W with an FTP of 250 W: intensity 0.8, and 3600 * 200 * 0.8 / 900,000 *
        // 100 = 64.
        stress.tss = stress.seconds * stress.normalizedPower * stress.intensity / (ftp * 3600) * 100;
    }
    double sum = 0;
    for (const double w : watts)
        sum += w;
    // With one sample per second, the sum of watts is the energy in joules.
    stress.kilojoules = sum / 1000;
    stress.source = StressSource::power;
    return stress;
}

} // namespace

double RideStress::normalizedPowerOf(std::span<const double> watts) {
    // The temporary lives until the end of this statement, so its view holds for the call; the
    // view must not be kept longer.
    return normalizedPowerOfFinite(RideSamples(watts).watts());
}

RideStress RideStress::power(std::span<const double> watts, double ftp) {
    return powerOfFinite(RideSamples(watts).watts(), ftp);
}

RideStress RideStress::heart(std::span<const std::optional<std::int64_t>> bpm, double maxHR) {
    if (bpm.empty()) return none();
    const double threshold = maxHR * thresholdHeart;
    // Written as a negation so that NaN is turned away too. It also keeps the divisor below,
    // threshold less resting rate, above 10.
    if (!(threshold > lowestHeartThreshold)) return none();
    double sum = 0;
    std::int64_t counted = 0;
    for (const auto& h : bpm) {
        if (!h || *h <= 0) continue;
        // The share of the way from rest to threshold. A maximum of 190 gives a threshold of 171,
        // so 140 bpm is 80 / 111, about 0.72. Readings below rest count as 0.
        double r = (static_cast<double>(*h) - restingHeart) / (threshold - restingHeart);
        if (!(r > 0)) r = 0;
        if (r > largestHeartRatio) r = largestHeartRatio;
        sum += r * r;
        ++counted;
    }
    // Tells a ride without readings from one spent at or below the resting rate, which still gets
    // a heart-based score of 0.
    if (counted == 0) return none();
    const auto n = static_cast<double>(bpm.size());
    // Dividing by all samples lets seconds without a reading lower the intensity. An hour at the
    // threshold sums to 3,600, so intensity is 1 and tss 100.
    return RideStress{n, 0, std::sqrt(sum / n), sum / 3600 * 100, 0, StressSource::heart};
}

RideStress RideStress::of(std::span<const double> power, std::span<const std::optional<std::int64_t>> heart,
                          double ftp, double maxHR) {
    const RideSamples samples(power);
    const auto positive =
        std::count_if(samples.watts().begin(), samples.watts().end(), [](double w) { return w > 0; });
    // Multiplying by 10 keeps the test in whole numbers: of 3,600 samples, 360 are enough and 359
    // are not.
    if (!power.empty() && static_cast<std::size_t>(positive) * 10 >= power.size())
        return powerOfFinite(samples.watts(), ftp);
    const auto readings =
        std::count_if(heart.begin(), heart.end(), [](const auto& h) { return h && *h > 0; });
    // Qualified because the parameter named heart hides the function.
    if (readings >= fewestHeartReadings) return RideStress::heart(heart, maxHR);
    return none();
}

JSONValue RideStress::toJSON() const {
    // Finite samples can still overflow a figure (a threshold of 1e-152 W, a sample of 3e78 W):
    // such a figure is stored as 0, as one not worked out.
    return JSONValue::makeObject({{"seconds", JSONValue(storedNumber(seconds))},
                                  {"normalizedPower", JSONValue(storedNumber(normalizedPower))},
                                  {"intensity", JSONValue(storedNumber(intensity))},
                                  {"tss", JSONValue(storedNumber(tss))},
                                  {"kilojoules", JSONValue(storedNumber(kilojoules))},
                                  {"source", JSONValue(toRaw(source))}});
}

RideStress RideStress::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RideStress stress;
    stress.seconds = fields.number("seconds");
    stress.normalizedPower = fields.number("normalizedPower");
    stress.intensity = fields.number("intensity");
    stress.tss = fields.number("tss");
    stress.kilojoules = fields.number("kilojoules");
    const std::string source = fields.string("source");
    // Unknown text changes only the source; the figures stay as read.
    stress.source = source == "power"   ? StressSource::power
                    : source == "heart" ? StressSource::heart
                                        : StressSource::none;
    return stress;
}

} // namespace rovancore
