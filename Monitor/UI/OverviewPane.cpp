/*
 * Shows the state of the network on one scrolling page, from the server and the head counts down
 * to the courses and the coming events. OverviewPane turns each change of the model into
 * OverviewFacts and hands them to OverviewPage::setFacts, which spreads them over the sections.
 * The page's constructor makes the frame once and leaves the columns for operators, age bands,
 * maps and events empty. They are cleared and filled again only when a comparison with what they
 * show finds a difference; course cards that stay just take the new riders. Parts keeps plain
 * pointers into the widget tree, which owns the widgets.
 */
#include "Monitor/UI/OverviewPane.hpp"

#include "Monitor/MapGroups.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/RecordsBoard.hpp"
#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/GradientCard.hpp"
#include "Monitor/UI/LayoutSettling.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/ServerCard.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace monitor {

namespace {

// A card on a rounded rectangle of white at a low opacity.
// The card of bots by operator: its width and the room round its lines.
constexpr int operatorsWidth = 300;
constexpr int operatorsInset = 12;

// The same colour at both ends makes the gradient a flat fill. The card has no parent until a
// layout takes it.
GradientCard* plainCard(double opacity, int inset, int spacing) {
    GradientCard::Look look;
    look.from = look.to = Colours::faded(Qt::white, opacity);
    look.inset = inset;
    look.spacing = spacing;
    return new GradientCard(look);
}

// The ink is drawn into the pixmap, so another colour needs a new label.
QLabel* symbol(std::string_view name, const QColor& ink, int pixels) {
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(SymbolIcons::render(name, pixels, ink)));
    return icon;
}

// No margins of its own, so that nested rows line up with the card or column round them.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Empties a layout for a rebuild. takeAt hands the item over, so it is deleted here, and its
// widget with it, since a layout doesn't own its widgets. A nested layout is its own item: it is
// emptied first, then goes with the item. A stretch has neither widget nor layout, and deleting a
// null widget does nothing. Afterwards a pointer kept to a widget inside is dead and must be
// replaced.
void clear(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (item->layout()) clear(*item->layout());
        delete item->widget();
        delete item;
    }
}

// A bar of people then bots, side by side from the leading edge, clipped to a capsule.
class AgeBar final : public QWidget {
public:
    AgeBar(std::int64_t people, std::int64_t bots, std::int64_t scale)
        : people_(people), bots_(bots), scale_(scale) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        // The scale is the number of riders that fills the whole width. With 3 people, 1 bot, a
        // scale of 8 and a width of 400, the people take 150 points and the bots the 50 after
        // them.
        const double peopleWidth = static_cast<double>(people_) * w / static_cast<double>(scale_);
        const double botsWidth = static_cast<double>(bots_) * w / static_cast<double>(scale_);
        if (peopleWidth + botsWidth <= 0) return;
        // The capsule spans both parts together, so only the outer ends are round and the seam
        // between the colours stays straight.
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(0, 0, peopleWidth + botsWidth, h), h / 2, h / 2);
        painter.setClipPath(capsule);
        painter.fillRect(QRectF(0, 0, peopleWidth, h), Colours::faded(Colours::green(), 0.8));
        painter.fillRect(QRectF(peopleWidth, 0, botsWidth, h), Colours::faded(Colours::purple(), 0.8));
    }

private:
    std::int64_t people_;
    std::int64_t bots_;
    std::int64_t scale_;
};

// A course card: its name and riders, the course drawn small, its elevation profile.
class CourseCard final : public QWidget {
public:
    // The lap is worked out once from the design, then given to the canvas and the profile at each
    // update. The design is dereferenced here and must not be null.
    explicit CourseCard(const rovancore::MapLibrary::Design& design)
        : design_(design), lap_(rovancore::MapLap::of(design)) {
        auto* card = plainCard(0.04, 12, 6);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);
        auto* heading = row(6);
        auto* name = plainLabel(TextStyles::font(TextStyle::headline, font()), Colours::primary());
        name->setText(text(design->name));
        heading->addWidget(name);
        heading->addStretch(1);
        riders_ = plainLabel(TextStyles::font(TextStyle::body, font()), Colours::secondary());
        heading->addWidget(riders_);
        card->column()->addLayout(heading);
        canvas_ = new CourseCanvas;
        canvas_->setFixedHeight(170);
        card->column()->addWidget(canvas_);
        profile_ = new ProfileView;
        profile_->setFixedHeight(ProfileView::compactHeight);
        card->column()->addWidget(profile_);
    }

    // Takes the full list of riders and picks out those on this course. The picked list is moved
    // into the canvas last, after the label and the profile have read it.
    void setRiders(const std::vector<RiderRow>& all) {
        auto riders = ridersOnCourse(all, design_->index);
        riders_->setText(text(peopleAndBots(riders)));
        profile_->setProfile(lap_, riders, std::nullopt, true);
        canvas_->setCourse(lap_, std::move(riders), std::nullopt, false);
    }

private:
    rovancore::MapLibrary::Design design_;
    rovancore::MapLap::Shared lap_;
    QLabel* riders_;
    CourseCanvas* canvas_;
    ProfileView* profile_;
};

} // namespace

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {}

void Sparkline::setPoints(std::vector<double> points) {
    if (points == points_) return;
    points_ = std::move(points);
    // The kept drawing is asked for with size and font but not the points, so new points must
    // throw it away here or the old line could stay.
    kept_.forget();
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The lambda draws on the painter it is handed, not on the widget's own. Without points it
    // leaves the picture empty.
    kept_.paint(painter, QSizeF(size()), font(), [&](QPainter& on) {
        const auto points = sparklinePoints(points_, width(), height());
        if (points.empty()) return;
        on.setRenderHint(QPainter::Antialiasing);
        QPolygonF line;
        for (const auto& p : points)
            line.append(QPointF(p.x, p.y));
        on.setPen(QPen(Colours::green(), 1.5));
        on.drawPolyline(line);
    });
}

// One map's rider label and course cards, as setMaps last built them. The pointers don't own: the
// widgets belong to the page, and a section must be dropped when its widgets are cleared. There
// are no cards where a note takes the place of the courses.
struct OverviewPage::MapSection {
    std::string id;
    QLabel* riders = nullptr;
    std::vector<CourseCard*> cards;
};

struct OverviewPage::Parts {
    ServerCard* server = nullptr;
    std::array<QLabel*, 5> tiles{};
    Sparkline* sparkline = nullptr;
    QVBoxLayout* operators = nullptr;
    QVBoxLayout* ages = nullptr;
    QVBoxLayout* maps = nullptr;
    std::vector<MapSection> sections;
    QVBoxLayout* events = nullptr;

    // What the rebuilt sections show, so a refresh that changes none of it keeps their rows (and
    // the page's layout) as they are.
    struct Shown {
        // The rows are built with fonts derived from this one, so a change of it calls for a
        // rebuild even when the facts are equal.
        QFont font;
        std::vector<OperatorRow> operators;
        rovancore::BotEngine::State::Kind botState{};
        std::vector<AgeGroup> ageGroups;
        std::vector<rovancore::EventSpec> events;
        // One text for each event, in the same order. They are worked out from the riders too, so
        // they can change while the events stay the same.
        std::vector<std::string> inEvents;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown;
};

OverviewPage::~OverviewPage() = default;

OverviewPage::OverviewPage(std::function<std::string(double)> timeOfDay, QWidget* parent)
    : QWidget(parent), timeOfDay_(timeOfDay ? std::move(timeOfDay) : RecordsBoard::shortTime),
      parts_(std::make_unique<Parts>()) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(20);

    parts_->server = new ServerCard;
    page->addWidget(parts_->server);

    auto* tiles = row(14);
    // setFacts writes its numbers into the tiles by index, so this order and that of its values
    // must change together.
    const std::array<std::pair<const char*, QColor>, 5> tileKinds{{{"people online", Colours::green()},
                                                                   {"bots online", Colours::purple()},
                                                                   {"races", Colours::yellow()},
                                                                   {"peers linked", Colours::cyan()},
                                                                   {"DHT nodes", Colours::orange()}}};
    for (std::size_t i = 0; i < tileKinds.size(); ++i) {
        auto* tile = plainCard(0.05, 14, 2);
        auto* value = plainLabel(TextStyles::heavyMono(34), tileKinds[i].second);
        tile->column()->addWidget(value);
        auto* label = plainLabel(TextStyles::font(TextStyle::caption2, font(), true), Colours::secondary());
        label->setText(QString::fromUtf8(tileKinds[i].first).toUpper());
        tile->column()->addWidget(label);
        parts_->tiles[i] = value;
        tiles->addWidget(tile, 1);
    }
    page->addLayout(tiles);

    auto* middle = row(14);
    // The caption over the line, never under it: the line may reach the top of its 60 points.
    auto* spark = new QWidget;
    auto* sparkCell = new QVBoxLayout(spark);
    sparkCell->setContentsMargins(0, 0, 0, 0);
    sparkCell->setSpacing(2);
    auto* caption = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::secondary());
    caption->setText(QStringLiteral("Riders online (people and bots), last 30 min"));
    sparkCell->addWidget(caption, 0, Qt::AlignLeft);
    parts_->sparkline = new Sparkline;
    parts_->sparkline->setFixedHeight(60);
    sparkCell->addWidget(parts_->sparkline);
    middle->addWidget(spark, 1, Qt::AlignTop);
    auto* operators = plainCard(0.05, operatorsInset, 4);
    operators->setFixedWidth(operatorsWidth);
    parts_->operators = operators->column();
    middle->addWidget(operators, 0, Qt::AlignTop);
    page->addLayout(middle);

    auto* ages = plainCard(0.05, 12, 4);
    parts_->ages = ages->column();
    page->addWidget(ages);

    parts_->maps = new QVBoxLayout;
    parts_->maps->setContentsMargins(0, 0, 0, 0);
    parts_->maps->setSpacing(20);
    page->addLayout(parts_->maps);

    parts_->events = new QVBoxLayout;
    parts_->events->setContentsMargins(0, 0, 0, 0);
    parts_->events->setSpacing(6);
    page->addLayout(parts_->events);
    // Takes up the height left over, so the sections keep to the top of a tall window.
    page->addStretch(1);
}

void OverviewPage::setFacts(const OverviewFacts& facts) {
    const QFont base = font();
    parts_->server->setFacts(facts.server);
    const std::array<std::string, 5> values{std::to_string(facts.people), std::to_string(facts.bots),
                                            std::to_string(facts.races), std::to_string(facts.peers),
                                            facts.dhtNodes};
    for (std::size_t i = 0; i < values.size(); ++i)
        parts_->tiles[i]->setText(text(values[i]));
    parts_->sparkline->setPoints(facts.history);

    Parts::Shown now{base, facts.operators, facts.botState, facts.ageGroups, facts.events, {}};
    for (const auto& event : facts.events)
        now.inEvents.push_back(OverviewTexts::inEvent(event, facts.riders));
    // Stores the new state and takes out the old one in a single step, so the next call compares
    // with what this one shows.
    const std::optional<Parts::Shown> was = std::exchange(parts_->shown, now);
    // On the first call there is no old state and sameFont is false, which settles each condition
    // below before it would read through the empty optional; all three sections are then built.
    const bool sameFont = was && was->font == now.font;
    if (!sameFont || was->operators != now.operators || was->botState != now.botState)
        setOperators(now.operators, now.botState);
    if (!sameFont || was->ageGroups != now.ageGroups) setAgeGroups(now.ageGroups);
    // Called every time, as the riders on the cards may have changed; it decides for itself
    // whether the sections must be built again.
    setMaps(facts.riders);
    if (!sameFont || was->events != now.events || was->inEvents != now.inEvents)
        setEvents(now.events, now.inEvents);
    // The pane is made with its facts before it is shown, and more may come before it is: shown,
    // it must be laid out for them from the start, the server card's tallies and the rebuilt rows
    // at the sizes they now ask for.
    if (!isVisible()) settleLayouts(*this);
}

void OverviewPage::setOperators(const std::vector<OperatorRow>& operators,
                                rovancore::BotEngine::State::Kind botState) {
    const QFont base = font();
    clear(*parts_->operators);
    auto* title = plainLabel(TextStyles::font(TextStyle::caption2, base, true), Colours::secondary());
    title->setText(QStringLiteral("BOTS BY OPERATOR"));
    parts_->operators->addWidget(title);
    if (operators.empty()) {
        auto* note = plainLabel(TextStyles::font(TextStyle::callout, base), Colours::secondary());
        note->setWordWrap(true);
        note->setText(text(OverviewTexts::noBots(botState)));
        // The card's column keeps to the left at its ideal size, which a wrapped label reckons for
        // a width of its own choosing: the note takes the card's width and the lines it needs there.
        const int width = operatorsWidth - 2 * operatorsInset;
        // The card's 300 points less 12 on either side leave 276 for the text, and the height is
        // asked for at that same width.
        note->setFixedWidth(width);
        note->setMinimumHeight(note->heightForWidth(width));
        parts_->operators->addWidget(note);
    }
    for (std::size_t i = 0; i < operators.size() && i < OverviewTexts::operatorsShown; ++i) {
        const auto& op = operators[i];
        auto* line = row(6);
        line->addWidget(symbol("cpu", op.mine ? Colours::purple() : Colours::secondary(), 14));
        auto* id = plainLabel(TextStyles::font(TextStyle::body, base, false, true), Colours::primary());
        id->setText(text(op.id));
        line->addWidget(id);
        if (op.mine) {
            auto* badge = plainLabel(TextStyles::font(TextStyle::caption, base, true), Colours::primary());
            badge->setText(QStringLiteral("you"));
            // Half the height gives round ends: a badge 16 points high gets a radius of 8. The
            // style sheet pads the sides only, so it adds nothing to the height measured here.
            const int radius = badge->sizeHint().height() / 2;
            badge->setStyleSheet(QStringLiteral("background: rgba(191, 90, 242, 89); border-radius: %1px; "
                                                "padding: 0 5px;")
                                     .arg(radius));
            line->addWidget(badge);
        }
        line->addStretch(1);
        auto* count = plainLabel(TextStyles::font(TextStyle::body, base, true, true), Colours::primary());
        count->setText(text(std::to_string(op.count)));
        line->addWidget(count);
        parts_->operators->addLayout(line);
    }
    // Given the full number of operators, not the number of lines above, as those stop at
    // operatorsShown. No value leaves the line out.
    if (const auto more = OverviewTexts::moreOperators(operators.size())) {
        auto* label = plainLabel(TextStyles::font(TextStyle::caption, base), Colours::secondary());
        label->setText(text(*more));
        parts_->operators->addWidget(label);
    }
}

void OverviewPage::setAgeGroups(const std::vector<AgeGroup>& ageGroups) {
    const QFont base = font();
    clear(*parts_->ages);
    // One scale for all the groups, so that the bars of different lines can be compared.
    const auto scale = OverviewTexts::ageScale(ageGroups);
    auto* heading = row(8);
    const QFont small = TextStyles::font(TextStyle::caption2, base, true);
    auto* tableTitle = plainLabel(small, Colours::secondary());
    tableTitle->setText(QStringLiteral("BY AGE BAND"));
    heading->addWidget(tableTitle);
    heading->addStretch(1);
    auto* peopleHead = plainLabel(small, Colours::green(), Qt::AlignRight | Qt::AlignVCenter);
    peopleHead->setText(QStringLiteral("PEOPLE"));
    // The heads' widths, 56 here and 44 for the bots, are repeated for the numbers in the loop
    // below, and both are right-aligned. Change one without the other and the columns no longer
    // line up.
    peopleHead->setFixedWidth(56);
    heading->addWidget(peopleHead);
    auto* botsHead = plainLabel(small, Colours::purple(), Qt::AlignRight | Qt::AlignVCenter);
    botsHead->setText(QStringLiteral("BOTS"));
    botsHead->setFixedWidth(44);
    heading->addWidget(botsHead);
    parts_->ages->addLayout(heading);
    const QFont digits = TextStyles::font(TextStyle::body, base, false, true);
    for (const auto& group : ageGroups) {
        auto* line = row(8);
        // The group without an age is known by its text alone, so the grey depends on the exact
        // wording of that label.
        auto* label =
            plainLabel(base, group.label == "Not given" ? Colours::secondary() : Colours::primary());
        label->setText(text(group.label));
        label->setFixedWidth(76);
        line->addWidget(label);
        line->addWidget(new AgeBar(group.people, group.bots, scale), 1);
        for (const auto& [count, width] : {std::pair{group.people, 56}, std::pair{group.bots, 44}}) {
            auto* number = plainLabel(digits, Colours::primary(), Qt::AlignRight | Qt::AlignVCenter);
            number->setText(text(std::to_string(count)));
            number->setFixedWidth(width);
            line->addWidget(number);
        }
        parts_->ages->addLayout(line);
    }
}

// There must be a text in inEvents for each event, as setFacts makes them, since it is read by the
// event's index without a check. With no events the heading stands alone.
void OverviewPage::setEvents(const std::vector<rovancore::EventSpec>& events,
                             const std::vector<std::string>& inEvents) {
    const QFont base = font();
    const QFont digits = TextStyles::font(TextStyle::body, base, false, true);
    clear(*parts_->events);
    auto* comingUp = plainLabel(TextStyles::font(TextStyle::headline, base), Colours::primary());
    comingUp->setText(QStringLiteral("Coming up"));
    parts_->events->addWidget(comingUp);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        auto* line = row(8);
        auto* mode = symbol(rovancore::symbol(event.mode), Colours::primary(), 16);
        // Each line is a layout of its own; the fixed widths of mode, start and title, 22, 70 and
        // 260 points, are what make the lines read as a table.
        mode->setFixedWidth(22);
        mode->setAlignment(Qt::AlignCenter);
        line->addWidget(mode);
        auto* start = plainLabel(digits, Colours::primary());
        start->setText(text(timeOfDay_(event.start)));
        start->setFixedWidth(70);
        line->addWidget(start);
        auto* title = plainLabel(base, Colours::primary());
        title->setText(text(event.title()));
        title->setFixedWidth(260);
        line->addWidget(title);
        const auto design = event.design();
        // The place takes what the rest of the line leaves, over two lines where the pane is narrow.
        auto* place = plainLabel(base, Colours::secondary());
        place->setText(text(MapGroups::onMap(event.subtitle(), design.get())));
        place->setWordWrap(true);
        line->addWidget(place, 1);
        auto* in = plainLabel(digits, Colours::primary());
        in->setText(text(inEvents[i]));
        line->addWidget(in);
        parts_->events->addLayout(line);
    }
}

// Builds the sections again only when the groups' ids differ in number or order from those shown;
// otherwise the widgets stay and take the new riders. Sections a, b are rebuilt for groups b, a or
// a, b, c, and kept for a, b.
void OverviewPage::setMaps(const std::vector<RiderRow>& riders) {
    const auto groups = MapGroups::all(riders);
    bool same = groups.size() == parts_->sections.size();
    for (std::size_t i = 0; same && i < groups.size(); ++i)
        same = groups[i].id == parts_->sections[i].id;
    if (!same) {
        // These two steps belong together: the sections point at the labels and cards that clear
        // deletes.
        clear(*parts_->maps);
        parts_->sections.clear();
        const QFont base = font();
        for (const auto& group : groups) {
            MapSection section{group.id, nullptr, {}};
            auto* column = new QVBoxLayout;
            column->setSpacing(10);
            auto* heading = row(10);
            heading->addWidget(
                symbol(group.kind == MapGroup::Kind::builtIn ? "map" : "doc", Colours::secondary(), 18));
            auto* name = plainLabel(TextStyles::font(TextStyle::title2, base, true), Colours::primary());
            name->setText(text(group.name));
            heading->addWidget(name);
            if (const auto count = OverviewTexts::courseCount(group)) {
                auto* label = plainLabel(base, Colours::secondary());
                label->setText(text(*count));
                heading->addWidget(label);
            }
            heading->addStretch(1);
            section.riders = plainLabel(base, Colours::secondary());
            heading->addWidget(section.riders);
            column->addLayout(heading);
            // The note takes the grid's place. Such a section has no cards, so the loop at the end
            // updates only its rider label.
            if (const auto note = OverviewTexts::missingCourses(group)) {
                auto* label = plainLabel(base, Colours::secondary());
                label->setWordWrap(true);
                label->setText(text(*note));
                column->addWidget(label);
            } else {
                // The grid lies on a widget of its own, so that when clear deletes this widget the
                // cards go with it as its children.
                auto* grid = new QWidget;
                auto* cells = new AdaptiveGrid(250, 14, 14, AdaptiveGrid::CellAlignment::centre, grid);
                for (const auto& design : group.courses) {
                    auto* card = new CourseCard(design);
                    cells->addWidget(card);
                    section.cards.push_back(card);
                }
                column->addWidget(grid);
            }
            parts_->maps->addLayout(column);
            parts_->sections.push_back(std::move(section));
        }
    }
    // By now sections and groups match one for one, whether kept or rebuilt, so one index serves
    // for both.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto& section = parts_->sections[i];
        section.riders->setText(text(peopleAndBots(groups[i].riders(riders))));
        for (auto* card : section.cards)
            card->setRiders(riders);
    }
}

OverviewPane::OverviewPane(ModelChanges& changes, std::function<double()> now, QWidget* parent)
    : QScrollArea(parent), changes_(changes), now_(std::move(now)), page_(new OverviewPage) {
    // Settled before the refresh below, which calls it; calling an empty std::function throws.
    if (!now_) now_ = voveravu::wallSeconds;
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width left for the page steady. One that came and went
    // with the page's height would change that width and lay the page out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidget(page_);
    connect(&changes_, &ModelChanges::changed, this, &OverviewPane::refresh);
    // Connecting sends nothing by itself, so the first fill is asked for here.
    refresh();
}

// The clock is read once for each refresh, so the facts of one refresh are reckoned for the same
// moment.
void OverviewPane::refresh() {
    page_->setFacts(OverviewFacts::of(changes_.model(), now_()));
}

} // namespace monitor
