// The fleet form's spread of the fleet over the age bands: one column per band with the number of
// bots a deploy would give it, and, while bots are out, a line with the live bots per band
// (Monitor/BotSpreads.hpp). It keeps no state of its own: the form hands it fresh values on every
// redraw. GUI thread only.
#pragma once

#include "Monitor/BotSpreads.hpp"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;

namespace monitor {

class AgeSpread final : public QWidget {
    Q_OBJECT
public:
    explicit AgeSpread(QWidget* parent = nullptr);

    // `preview` is fleet.agePreview(), `live` the model's bots.
    void setValues(const std::map<rovancore::AgeBand, std::int64_t>& preview,
                   const std::vector<rovancore::BotStatus>& live);
    const AgeSpreadFigures& figures() const { return figures_; }

    QLabel& count(std::size_t band) { return *counts_[band]; }
    QLabel& outNow() { return *outNow_; }

private:
    AgeSpreadFigures figures_;
    std::array<QLabel*, 6> counts_{};
    QLabel* outNow_;
};

} // namespace monitor
