// The broadcast board: the TV-style picture of one race (header, rider counts, race strip,
// profile, groups, most power, standings, commentary), else of the busiest course as a free ride,
// else a note of the next race (Monitor/LivePane.hpp chooses and words it all). It keeps its
// widgets and only feeds them new facts on each change of the model. Shown by the live pane and,
// alone, by the window's TV mode. GUI thread only.
#pragma once

#include "Monitor/LivePane.hpp"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace monitor {

class BoardCard;
class BoardLineView;
class GroupsColumn;
class ModelChanges;
class ProfileCard;
class RaceStripView;

class BroadcastBoard final : public QWidget {
public:
    static constexpr int spacing = 16;
    static constexpr int sideWidth = 340;
    static constexpr int emptyHeight = 300;

    // Follows the model when `changes` is given, else shows what setFacts gives it. `now`: seconds
    // since 1970 (default the system clock); `timeOfDay` writes a time of day (default the
    // locale's short time style).
    explicit BroadcastBoard(ModelChanges* changes, std::function<double()> now = {},
                            std::function<std::string(double)> timeOfDay = {}, QWidget* parent = nullptr);

    void setFacts(const BoardFacts& facts);
    void refresh();

    // The parts, for tests.
    const BoardLineView& header() const { return *header_; }
    const QLabel& counts() const { return *counts_; }
    const RaceStripView& strip() const { return *strip_; }
    const GroupsColumn& groups() const { return *groups_; }
    const BoardCard& topPower() const { return *topPower_; }
    const BoardCard& standings() const { return *standings_; }
    const BoardCard& commentary() const { return *commentary_; }
    const QWidget& emptyState() const { return *empty_; }
    const QLabel& emptyNextRace() const { return *emptyNext_; }

private:
    void showRace(const RaceBoardFacts& facts);
    void showFreeRide(const FreeRideFacts& facts);
    void showEmpty(const EmptyBoardFacts& facts);
    void showBoard(bool race);

    ModelChanges* changes_;
    std::function<double()> now_;
    std::function<std::string(double)> timeOfDay_;
    QWidget* board_;
    BoardLineView* header_;
    QLabel* counts_;
    RaceStripView* strip_;
    ProfileCard* profile_;
    GroupsColumn* groups_;
    BoardCard* topPower_;
    BoardCard* standings_;
    BoardCard* commentary_;
    QWidget* empty_;
    QLabel* emptyMessage_;
    QLabel* emptyNext_;
};

} // namespace monitor
