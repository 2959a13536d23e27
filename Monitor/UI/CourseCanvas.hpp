// One course seen from above, fitted into the widget (Monitor/CoursePlan.hpp works out where): the
// river, the lap's road, the fork roads dashed, the start/finish square and every rider as a dot
// (people) or a diamond (bots), with landmarks and rider names when labels are on. Redraws every
// second. No background of its own. GUI thread only.
#pragma once

#include "Monitor/CoursePlan.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/UI/KeptImages.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace monitor {

class CourseCanvas final : public QWidget {
public:
    explicit CourseCanvas(QWidget* parent = nullptr);

    // The lap to draw (none draws nothing), its riders, the selected rider's key, and whether
    // landmarks and rider names show.
    void setCourse(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                   std::optional<std::string> selected, bool labels);

    // Draws a course into a canvas of `size` points, as the widget does.
    static void paint(QPainter& painter, const rovancore::MapLap::Shared& lap,
                      const std::vector<RiderRow>& riders, const std::optional<std::string>& selected,
                      bool labels, QSizeF size, const QFont& font);
    // Where `paint` puts the riders' labels (with labels on): boxes in canvas points, clear of
    // every mark, landmark and other label, inside the canvas.
    static std::vector<PlacedLabel> labelBoxes(const rovancore::MapLap::Shared& lap,
                                               const std::vector<RiderRow>& riders,
                                               const std::optional<std::string>& selected, QSizeF size,
                                               const QFont& font);

    // The labels the widget draws now (none with labels off).
    std::vector<PlacedLabel> labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    rovancore::MapLap::Shared lap_;
    std::vector<RiderRow> riders_;
    std::optional<std::string> selected_;
    bool labels_ = false;
    KeptPicture kept_;
    QTimer tick_;
};

} // namespace monitor
