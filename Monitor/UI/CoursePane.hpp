// The pane of one course: the map's and the course's names with the lap's facts, the course drawn
// large with landmarks and rider names, a colour legend, the elevation profile and, below a movable
// divider, the table of the riders on the course. Choosing a rider in the table marks it on the
// drawing and the profile. A course the catalogue lacks shows nothing. GUI thread only.
#pragma once

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <QSplitter>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace monitor {

class CourseCanvas;
class ModelChanges;
class ProfileCard;
class RidersTable;

class CoursePane final : public QSplitter {
public:
    // Without changes the pane shows what setRiders gives it.
    explicit CoursePane(std::int64_t index, ModelChanges* changes = nullptr, QWidget* parent = nullptr);

    // The model's riders (all courses); the pane keeps those on its course.
    void setRiders(const std::vector<RiderRow>& riders);
    const std::optional<std::string>& selected() const { return selected_; }
    RidersTable* table() const { return table_; }

private:
    void select(std::optional<std::string> key);
    void redraw();

    std::int64_t index_;
    rovancore::MapLap::Shared lap_;
    std::vector<RiderRow> riders_;
    std::optional<std::string> selected_;
    CourseCanvas* canvas_ = nullptr;
    ProfileCard* profile_ = nullptr;
    RidersTable* table_ = nullptr;
};

} // namespace monitor
