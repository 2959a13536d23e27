// The overview: one scrolling page of how busy the network is as this server sees it — the server
// card, five number tiles, the riders-online line, the bots by operator, the age bands, every map
// with a live drawing of each course, and the events coming up (Monitor/OverviewTexts.hpp makes
// the texts). OverviewPage lays out one set of facts; OverviewPane follows the model. GUI thread
// only.
#pragma once

#include "Monitor/OverviewTexts.hpp"
#include "Monitor/UI/KeptImages.hpp"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace monitor {

class ModelChanges;
class ServerCard;

// The riders-online line: green, 1.5 points wide, nothing else.
class Sparkline final : public QWidget {
public:
    explicit Sparkline(QWidget* parent = nullptr);
    void setPoints(std::vector<double> points);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> points_;
    KeptPicture kept_;
};

class OverviewPage final : public QWidget {
public:
    // `timeOfDay` writes an event's start (default the locale's short time style in this machine's
    // time zone).
    explicit OverviewPage(std::function<std::string(double)> timeOfDay = {}, QWidget* parent = nullptr);
    ~OverviewPage() override;

    void setFacts(const OverviewFacts& facts);

private:
    struct MapSection;
    struct Parts;
    void setOperators(const std::vector<OperatorRow>& operators, rovancore::BotEngine::State::Kind botState);
    void setAgeGroups(const std::vector<AgeGroup>& ageGroups);
    void setMaps(const std::vector<RiderRow>& riders);
    void setEvents(const std::vector<rovancore::EventSpec>& events, const std::vector<std::string>& inEvents);

    std::function<std::string(double)> timeOfDay_;
    std::unique_ptr<Parts> parts_;
};

class OverviewPane final : public QScrollArea {
public:
    // `now`: seconds since 1970, for the events coming up; default the system clock.
    explicit OverviewPane(ModelChanges& changes, std::function<double()> now = {}, QWidget* parent = nullptr);

private:
    void refresh();

    ModelChanges& changes_;
    std::function<double()> now_;
    OverviewPage* page_;
};

} // namespace monitor
