// The live pane: a control row (the race to follow, and the TV button that sends the window into
// TV mode, also on Ctrl+Shift+T) over the broadcast board in a scroll view. It changes the model's
// followed race and TV mode and nothing else. GUI thread only.
#pragma once

#include "Monitor/LivePane.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QPushButton;

namespace monitor {

class BroadcastBoard;
class ModelChanges;

class LivePane final : public QWidget {
public:
    static constexpr int pickerWidth = 420;

    // `now` and `timeOfDay` as the board takes them.
    explicit LivePane(ModelChanges& changes, std::function<double()> now = {},
                      std::function<std::string(double)> timeOfDay = {}, QWidget* parent = nullptr);

    QComboBox& picker() { return *picker_; }
    QPushButton& tvButton() { return *tv_; }
    BroadcastBoard& board() { return *board_; }

private:
    void refresh();

    ModelChanges& changes_;
    QComboBox* picker_;
    QPushButton* tv_;
    BroadcastBoard* board_;
    std::vector<std::pair<std::uint64_t, std::string>> offered_; // what the picker lists after its first item
    bool listed_ = false;
    std::optional<bool> tvShown_;
};

} // namespace monitor
