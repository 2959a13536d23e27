/*
 * Answers queries over a list of designs kept in the order given, with an index from pattern to
 * position. The constructor fills both and the queries only read them. The unlocked and
 * newlyUnlocked queries start from choosable's sorted copy and erase what isUnlocked rules out, so
 * they inherit its order. The mayWear and drawn queries look up a single pattern through the index
 * instead.
 */
#include "RovanCore/Maps/JerseyCatalogue.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {
namespace {

// Where a choosable design stands: level designs by level, then feat designs in the feats' order.
std::pair<int, std::int64_t> choosableRank(const JerseyDesign& design) {
    // The first number outweighs the second when pairs compare: a level 99 design, {0, 99}, still
    // sorts before a feat design whose enum value is 0, {1, 0}.
    if (const auto* feat = std::get_if<JerseyFeat>(&design.unlock.value))
        return {1, static_cast<std::int64_t>(*feat)};
    return {0, design.unlock.level().value_or(0)};
}

bool isWorn(const JerseyDesign& design) {
    return std::holds_alternative<JerseyWorn>(design.unlock.value);
}

} // namespace

bool JerseyDesign::isChoosable() const {
    return !isWorn(*this);
}

std::size_t JerseyDesign::hash() const {
    return ValueHash::of(id, name, art, tint, unlock);
}

JerseyCatalogue::JerseyCatalogue(std::vector<JerseyDesign> designs,
                                 std::optional<std::filesystem::path> folder)
    : designs_(std::move(designs)), folder_(std::move(folder)) {
    // try_emplace leaves an existing entry alone, so a repeated id keeps its first position.
    // Positions, unlike pointers, still fit the list after the catalogue is copied.
    for (std::size_t i = 0; i < designs_.size(); ++i)
        byID_.try_emplace(designs_[i].id, i);
}

const JerseyDesign* JerseyCatalogue::design(const JerseyPattern& pattern) const {
    const auto found = byID_.find(pattern);
    return found == byID_.end() ? nullptr : &designs_[found->second];
}

std::vector<JerseyDesign> JerseyCatalogue::choosable() const {
    std::vector<JerseyDesign> out;
    std::copy_if(designs_.begin(), designs_.end(), std::back_inserter(out),
                 [](const JerseyDesign& design) { return design.isChoosable(); });
    // Designs of equal rank, such as two for the same level, keep their catalogue order only
    // because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const JerseyDesign& a, const JerseyDesign& b) {
        return choosableRank(a) < choosableRank(b);
    });
    return out;
}

std::vector<JerseyDesign> JerseyCatalogue::worn() const {
    std::vector<JerseyDesign> out;
    std::copy_if(designs_.begin(), designs_.end(), std::back_inserter(out), isWorn);
    return out;
}

JerseyPattern JerseyCatalogue::worn(JerseyWorn title) const {
    for (const JerseyDesign& design : designs_)
        if (design.unlock == JerseyUnlock{title}) return design.id;
    // Reached when no design carries the title, as in an empty catalogue, so a leader still gets a
    // pattern.
    switch (title) {
    case JerseyWorn::worlds:
        return JerseyPattern::neon();
    case JerseyWorn::kom:
        return JerseyPattern::polka();
    case JerseyWorn::sprint:
        break;
    }
    return JerseyPattern::green();
}

bool JerseyCatalogue::isUnlocked(const JerseyDesign& design, const JerseyFacts& facts) {
    if (const auto level = design.unlock.level()) return facts.level >= *level;
    if (const auto* feat = std::get_if<JerseyFeat>(&design.unlock.value)) return met(*feat, facts);
    return false; // worn: handed to the title's holder
}

std::vector<JerseyDesign> JerseyCatalogue::unlocked(const JerseyFacts& facts) const {
    std::vector<JerseyDesign> out = choosable();
    std::erase_if(out, [&](const JerseyDesign& design) { return !isUnlocked(design, facts); });
    return out;
}

bool JerseyCatalogue::mayWear(const JerseyPattern& pattern, const JerseyFacts& facts) const {
    const JerseyDesign* found = design(pattern);
    return found && isUnlocked(*found, facts);
}

std::vector<JerseyDesign> JerseyCatalogue::newlyUnlocked(const JerseyFacts& from,
                                                         const JerseyFacts& to) const {
    std::vector<JerseyDesign> out = choosable();
    // Going from level 4 to level 7 keeps a level 5 design, but drops level 3 (already unlocked)
    // and level 9 (still locked).
    std::erase_if(
        out, [&](const JerseyDesign& design) { return !isUnlocked(design, to) || isUnlocked(design, from); });
    return out;
}

JerseyPattern JerseyCatalogue::drawn(const JerseyPattern& pattern) const {
    // Unlocking isn't tested here: a choosable design is drawn whatever its level or feat.
    if (!isEmpty()) {
        const JerseyDesign* found = design(pattern);
        return found && found->isChoosable() ? pattern : JerseyPattern::solid();
    }
    const auto classic = JerseyPattern::classic();
    return std::find(classic.begin(), classic.end(), pattern) != classic.end() ? pattern
                                                                               : JerseyPattern::solid();
}

} // namespace rovancore
