// The course generator's own recipes: each lays out the main part of a course of one type as
// blocks (CourseGenerator::Block) filling T seconds, drawing from the caller's generator in a fixed
// order so that a seed always gives the same course. Only the generator calls them. Pure functions
// of their arguments; a duration that is not finite (or, for hillRepeats, one of more than 2^62
// repeats) throws std::invalid_argument before anything is drawn.
#pragma once

#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include <string>
#include <vector>

namespace rovancore {

struct CourseRecipes {
    CourseRecipes() = delete;
    using Block = CourseGenerator::Block;

    // A climb's name: one of ten stems in one of five forms ("Côte de Kettle", "The Kettle Wall").
    static std::string climbNameFor(SeededRNG& rng);

    static std::vector<Block> flat(double seconds, SeededRNG& rng);
    static std::vector<Block> rolling(double seconds, SeededRNG& rng);
    static std::vector<Block> hilly(double seconds, SeededRNG& rng);
    static std::vector<Block> mountain(double seconds, SeededRNG& rng);
    static std::vector<Block> timeTrial(double seconds, SeededRNG& rng);
    static std::vector<Block> crit(double seconds, SeededRNG& rng);
    static std::vector<Block> granFondo(double seconds, SeededRNG& rng);
    static std::vector<Block> recovery(double seconds, SeededRNG& rng);

    struct Repeats {
        std::vector<Block> blocks;
        std::string name; // "Kettle Hill ×5"
    };
    static Repeats hillRepeats(double seconds, SeededRNG& rng);
};

} // namespace rovancore
