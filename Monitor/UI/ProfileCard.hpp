// The profile card: a title line ("PROFILE", the lap's length and climbing, and how many riders
// are on a climb) above a full-size elevation profile that takes the rest of the card's height.
// GUI thread only.
#pragma once

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace monitor {

class ProfileView;

class ProfileCard final : public QWidget {
public:
    // The broadcast board gives the card this height.
    static constexpr int boardHeight = 190;

    explicit ProfileCard(QWidget* parent = nullptr);

    void setProfile(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                    std::optional<std::string> selected);

    const QLabel& figures() const { return *figures_; }
    const QLabel& climbing() const { return *climbing_; }

private:
    QLabel* figures_;
    QLabel* climbing_;
    ProfileView* profile_;
};

} // namespace monitor
