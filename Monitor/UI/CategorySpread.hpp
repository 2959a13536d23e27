// The fleet form's spread of the fleet over the race categories: per category a badge, a bar of the
// bots a deploy would give it and their number, with the breakdown per map and course as the row's
// hover help and a line for its bots out now; a line per map when the fleet rides two courses or
// more; and a warning naming the categories left without bots (Monitor/BotSpreads.hpp). It keeps no
// state of its own: the form hands it fresh values on every redraw. GUI thread only.
#pragma once

#include "Monitor/BotSpreads.hpp"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace monitor {

class CategoryBar;

class CategorySpread final : public QWidget {
    Q_OBJECT
public:
    explicit CategorySpread(QWidget* parent = nullptr);

    // `preview` is fleet.categoryPreview(), `live` the model's bots.
    void setValues(const rovancore::FleetSettings& fleet,
                   const std::map<rovancore::RiderCategory, std::int64_t>& preview,
                   const std::vector<rovancore::BotStatus>& live);
    const CategorySpreadFigures& figures() const { return figures_; }

    // The row of a category (A to D) and its line of live bots; the warning.
    QWidget& row(std::size_t i) { return *rows_[i]; }
    QLabel& liveLine(std::size_t i) { return *live_[i]; }
    QLabel& warning() { return *warning_; }
    const std::vector<QLabel*>& mapLines() const { return mapLines_; }

private:
    void present(const CategorySpreadFigures& figures);

    CategorySpreadFigures figures_;
    QVBoxLayout* column_;
    std::array<QWidget*, 4> rows_{};
    std::array<CategoryBar*, 4> bars_{};
    std::array<QLabel*, 4> counts_{};
    std::array<QLabel*, 4> live_{};
    std::vector<QLabel*> mapLines_;
    QLabel* warning_;
};

} // namespace monitor
