// What the rider application needs when it hands a finished ride to the rider's health record and
// reads the rider's weight back: the food energy the ride's work cost, the ride's samples averaged
// into contiguous readings, and whether a weight found there is worth offering in place of the
// profile's. Pure functions; any thread.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace rovancore {

struct HealthRide {
    HealthRide() = delete;

    // The share of the food energy spent that ends up as work on the pedals.
    static constexpr double grossEfficiency = 0.24;

    // One averaged stretch of the ride, in seconds from its start.
    struct Reading {
        double start = 0;
        double end = 0;   // later than start
        double value = 0; // the mean of the samples it covers, in their unit

        bool operator==(const Reading&) const = default;
    };

    // One sample as the ride recorded it.
    struct Sample {
        double t = 0; // seconds from the ride's start
        std::optional<double> value;
    };

    // A closed range of kilograms, both ends included.
    struct Range {
        double lower = 0;
        double upper = 0;

        bool contains(double kg) const { return kg >= lower && kg <= upper; }
    };

    // Kilocalories of food energy for the ride's work; 0 for work that is not a finite positive
    // number of kilojoules.
    static double kilocalories(double workKJ);

    // The samples, taken in the order given, averaged into readings: a sample counts when its time
    // lies in [0, duration) and its value is finite and above `floor`; consecutive counting samples
    // of one bucket (t / every, truncated) form one reading from the first t to one second after
    // the last, held to the ride. Samples that do not count are passed over without ending a run.
    // No readings when every or duration is not positive, or when the ride holds 2^62 buckets or
    // more.
    static std::vector<Reading> readings(std::span<const Sample> samples, double every, double floor,
                                         double duration);

    // The health record's weight, to the nearest tenth of a kilogram, when it is plausible
    // (`range`), differs from the profile's by at least `step` and was measured between one hour
    // after now and `within` days before it (both ends included); none otherwise, and none when
    // any of these cannot be compared (a non-number).
    static std::optional<double> weightOffer(double profileKg, double healthKg, double measured, double now,
                                             double within, double step, Range range);
};

} // namespace rovancore
