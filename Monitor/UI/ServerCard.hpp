// The "YOUR SERVER" card: the relay's health line (green when reachable from the internet, orange
// otherwise), the router port line when the operator asked for the port, and today's and all-time
// tallies of five figures each (Monitor/ServerCardFacts.hpp makes the texts). Follows the model's
// changes when given them. GUI thread only.
#pragma once

#include "Monitor/ServerCardFacts.hpp"
#include "Monitor/UI/GradientCard.hpp"

#include <array>

class QLabel;

namespace monitor {

class FitLabel;
class ModelChanges;

class ServerCard final : public QWidget {
public:
    // Shows what setFacts gives it.
    explicit ServerCard(QWidget* parent = nullptr);
    // Shows the model's figures, again on each change.
    explicit ServerCard(ModelChanges& changes, QWidget* parent = nullptr);

    void setFacts(const ServerCardFacts& facts);
    const ServerCardFacts& facts() const { return facts_; }

    const QLabel& status() const { return *status_; }
    const QLabel& portLine() const { return *port_; }
    const QLabel& title(std::size_t column) const { return *titles_[column]; }
    const FitLabel& value(std::size_t column, std::size_t fact) const { return *values_[column][fact]; }

private:
    ServerCardFacts facts_;
    QLabel* status_;
    QLabel* port_;
    std::array<QLabel*, 2> titles_{};
    std::array<std::array<FitLabel*, 5>, 2> values_{};
    std::array<std::array<QLabel*, 5>, 2> labels_{};
};

} // namespace monitor
