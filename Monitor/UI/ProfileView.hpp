// The elevation profile of one lap (Monitor/ProfilePlot.hpp works out the shapes): the road's
// height filled by gradient band, the KOM and sprint bands, the start line and the riders, the
// selected one labelled; compact mode is the overview's thumbnail without texts. The colours are
// one per gradient band (Monitor/ProfileBands.hpp), from blue downhill through green, yellow,
// orange and red to magenta on the steepest climbs; the riders table colours its grade texts with
// them. No background of its own. GUI thread only.
#pragma once

#include "Monitor/ProfileBands.hpp"
#include "Monitor/ProfilePlot.hpp"
#include "Monitor/UI/KeptImages.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;

namespace monitor {

class ProfileView final : public QWidget {
public:
    // Opaque sRGB, in band order.
    static const std::array<QColor, profileBandCount>& bands();
    // The colour of a gradient in per cent.
    static QColor color(double grade) { return bands()[profileBand(grade)]; }

    // The areas' opacity over what lies behind.
    static constexpr double areaOpacity = 0.75;
    // The overview's thumbnails are this high.
    static constexpr int compactHeight = 34;

    explicit ProfileView(QWidget* parent = nullptr);

    // A lap to draw (none draws nothing), its riders, the selected rider's key and the mode.
    void setProfile(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                    std::optional<std::string> selected, bool compact);

    // Where the selected rider's label goes: over the rider, inside the plot's ends.
    static std::optional<QRectF> selectedLabelBox(const ProfilePlot& plot, const QFont& font);

    // Draws a plot into a canvas, as the widget does.
    static void paint(QPainter& painter, const ProfilePlot& plot, const QFont& font);

    // Where the widget draws the selected rider's label now.
    std::optional<QRectF> selectedLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    rovancore::MapLap::Shared lap_;
    std::vector<RiderRow> riders_;
    std::optional<std::string> selected_;
    bool compact_ = false;
    KeptPicture kept_;
};

} // namespace monitor
