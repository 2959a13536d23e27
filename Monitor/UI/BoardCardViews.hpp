// The live board's cards drawn (Monitor/BoardCards.hpp says what they show): the groups column, a
// grid of group cards and the lone riders' card, and the lines of the power, standings and
// commentary cards, each drawn as a BoardCard. GUI thread only.
#pragma once

#include "Monitor/BoardCards.hpp"
#include "Monitor/UI/BoardLines.hpp"

#include <QWidget>

#include <vector>

namespace monitor {

class AdaptiveGrid;

struct BoardCardLines {
    BoardCardLines() = delete;

    // `base` is the body font every style is sized from.
    static std::vector<BoardLine> group(const GroupCard& card, const QFont& base);
    static std::vector<BoardLine> alone(const LoneCard& card, const QFont& base);
    static std::vector<BoardLine> topPower(const TopPowerFacts& facts, const QFont& base);
    static std::vector<BoardLine> standings(const StandingsFacts& facts, const QFont& base);
    static std::vector<BoardLine> commentary(const CommentaryFacts& facts, const QFont& base);

    static BoardCard::Look groupLook(const GroupCard& card);
    // The power and standings cards; the commentary's has more room between its lines.
    static BoardCard::Look plainLook();
    static BoardCard::Look commentaryLook();
};

// Cards at least 230 points wide, as many columns as fit, each card at the top of its row.
class GroupsColumn final : public QWidget {
public:
    static constexpr int minimumColumnWidth = 230;
    static constexpr int spacing = 12;

    explicit GroupsColumn(QWidget* parent = nullptr);

    void setFacts(const GroupsColumnFacts& facts);
    // The cards shown, groups first, then the lone riders'.
    std::vector<const BoardCard*> cards() const;

private:
    AdaptiveGrid* grid_;
    std::vector<BoardCard*> cards_; // kept between refreshes; the extra ones hidden
    std::size_t shown_ = 0;
};

} // namespace monitor
