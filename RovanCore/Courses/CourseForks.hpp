// The course generator's forks: where a generated course's route design splits, an alternative way
// of the opposite character (flat beside a hilly main way, hilly beside a flat one) drawn from the
// course's own generator, sized to the alternative road and balanced to rejoin at the main way's
// height. Only the generator and its tests include this header. Pure functions of their arguments
// and the caller's generator.
#pragma once

#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace rovancore {

struct CourseForks {
    CourseForks() = delete;
    using Block = CourseGenerator::Block;

    // The course types that get forks: flat, rolling, hilly and granFondo.
    static const std::set<CourseType>& forkTypes();

    // The forks of a converted course (warm-up, main part, cool-down) on the request's design: at
    // most one per split, ids counting the forks made. Draws the alternatives from rng.
    static std::vector<CourseFork> makeForks(const std::vector<Segment>& segments,
                                             const CourseRequest& request, double ftp, double mass,
                                             SeededRNG& rng);

    // The alternative recipes: blocks filling `seconds`.
    static std::vector<Block> altFlats(double seconds, SeededRNG& rng);
    static std::vector<Block> altHills(double seconds, SeededRNG& rng);

    // The segments made to rise by `rise` metres in all: the difference spread over their grades
    // (the flat alternative, when it is under 2 % of their length), else one segment appended when
    // it is over 5 cm.
    static std::vector<Segment> balance(std::vector<Segment> segments, double rise, bool flats, double ftp,
                                        double mass, double scale);

    // The kind of a road segment at a grade (percent): climb above 1.5, descent below -1.5, else flat.
    static Segment::Kind kindForGrade(double grade);

    // The runs of climb segments of at least 250 m and 2.5 % net.
    static std::int64_t climbCount(const std::vector<Segment>& segments);
};

} // namespace rovancore
