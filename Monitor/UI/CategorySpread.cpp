/*
 * Shows how a fleet is spread over the rider categories: a row with badge, bar and count for each,
 * a line on its live bots, then lines per map and a warning. setValues() has categorySpread() work
 * out the figures, and present() writes them into the widgets. The arrays share one index, so row
 * i of the figures must be the category at i in allRiderCategories. The rows are made once in the
 * constructor; only the map lines are created and deleted later.
 */
#include "Monitor/UI/CategorySpread.hpp"

#include "Monitor/UI/CategoryColours.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace monitor {

namespace {

constexpr int barHeight = 8;
constexpr double stub = 4; // an empty category's bar
constexpr int countWidth = 28;
constexpr int liveIndent = 52; // under the bar

// "CAT A" in heavy monospaced black on a rounded rectangle in the category's colour.
class CategoryBadge final : public QWidget {
public:
    explicit CategoryBadge(rovancore::RiderCategory category, const QString& text)
        : colour_(categoryColour(category)), text_(text) {
        font_ = TextStyles::heavyMono(11);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The text is centred, so the extra 10 and 2 leave 5 points at each side and 1 above and
    // below: a text 40 wide gives a badge 50 wide. The fixed size policy holds the badge to this
    // size.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font_);
        return {metrics.horizontalAdvance(text_) + 10, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setFont(font_);
        // The pen was switched off so that the fill has no outline. It has to be set again here,
        // or the text would not be drawn.
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QColor colour_;
    QString text_;
    QFont font_;
};

} // namespace

// A capsule 8 points high from the leading edge, its length the category's share of the room (at
// least a 4-point stub), strong while the category has bots and faint while it has none.
class CategoryBar final : public QWidget {
public:
    explicit CategoryBar(rovancore::RiderCategory category) : colour_(categoryColour(category)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(barHeight);
    }

    // Only the share is stored, not a length, so the bar follows a resize without being set again.
    void set(double share, bool filled) {
        share_ = share;
        filled_ = filled;
        update();
    }
    // The drawn length at the present width.
    double length() const { return std::max(stub, share_ * width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colours::faded(colour_, filled_ ? 0.8 : 0.15));
        const double radius = barHeight / 2.0;
        // On a bar 200 wide, a share of 0.5 draws 100 points, while 0.01 would be 2 and is raised
        // to the stub of 4. The cap at the width keeps the rounded end in view if the length comes
        // out larger than the widget.
        painter.drawRoundedRect(QRectF(0, 0, std::min<double>(length(), width()), barHeight), radius, radius);
    }

private:
    QColor colour_;
    double share_ = 0;
    bool filled_ = false;
};

CategorySpread::CategorySpread(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 2, 0, 2);
    column_->setSpacing(5);
    QFont count = font();
    count.setBold(true);
    for (std::size_t i = 0; i < rovancore::allRiderCategories.size(); ++i) {
        const auto category = rovancore::allRiderCategories[i];
        auto* row = new QWidget;
        const std::string_view letter = rovancore::toRaw(category);
        // A string_view need not end in a null character, so its length is passed along.
        const QString name = QString::fromUtf8(letter.data(), static_cast<qsizetype>(letter.size()));
        // Gives each row a name by which it can be found among the child widgets.
        row->setObjectName(QStringLiteral("category-") + name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new CategoryBadge(category, QString::fromStdString(categoryBadge(category))), 0,
                        Qt::AlignVCenter);
        bars_[i] = new CategoryBar(category);
        line->addWidget(bars_[i], 1, Qt::AlignVCenter);
        counts_[i] = plainLabel(count, Colours::primary());
        // The same fixed width in every row makes the bars end at the same place, so their lengths
        // can be compared.
        counts_[i]->setFixedWidth(countWidth);
        counts_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(counts_[i], 0, Qt::AlignVCenter);
        rows_[i] = row;
        column_->addWidget(row);

        live_[i] = plainLabel(TextStyles::font(TextStyle::caption2, font()), Colours::secondary());
        live_[i]->setContentsMargins(liveIndent, 0, 0, 0);
        column_->addWidget(live_[i]);
    }
    warning_ = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::orange());
    warning_->setWordWrap(true);
    column_->addWidget(warning_);
    column_->addStretch(1);
    // Before the first setValues() there are no figures, so the categories and badges are filled
    // in here and the rest stays at its defaults. That gives present() a full set of rows to draw.
    for (std::size_t i = 0; i < figures_.rows.size(); ++i) {
        figures_.rows[i].category = rovancore::allRiderCategories[i];
        figures_.rows[i].badge = categoryBadge(rovancore::allRiderCategories[i]);
    }
    present(figures_);
}

// The bots planned come from the settings and the preview, the riding ones from `live`; all the
// arithmetic is done before any widget is touched.
void CategorySpread::setValues(const rovancore::FleetSettings& fleet,
                               const std::map<rovancore::RiderCategory, std::int64_t>& preview,
                               const std::vector<rovancore::BotStatus>& live) {
    present(categorySpread(fleet, preview, live));
}

void CategorySpread::present(const CategorySpreadFigures& figures) {
    // The constructor passes figures_ itself, in which case this assigns the object to itself and
    // changes nothing.
    figures_ = figures;
    for (std::size_t i = 0; i < figures_.rows.size(); ++i) {
        const CategorySpreadRow& row = figures_.rows[i];
        // Strong or faint depends on the planned count, not on the share, so a category without
        // bots shows a faint stub.
        bars_[i]->set(row.share, row.planned > 0);
        counts_[i]->setText(QString::number(row.planned));
        // Qt reads a tool tip that looks like markup as rich text. The conversion escapes the text
        // so that it shows as typed; an empty string removes the tool tip.
        rows_[i]->setToolTip(row.help.empty() ? QString()
                                              : Qt::convertFromPlainText(QString::fromStdString(row.help)));
        live_[i]->setText(QString::fromStdString(row.live));
        live_[i]->setVisible(!row.live.empty());
    }
    // The lines per map come and go with the fleet's maps; they sit between the rows and the warning.
    while (mapLines_.size() > figures_.mapLines.size()) {
        // Deleting a label also takes it out of the layout; the pointer left behind must then be
        // dropped from the vector. Going from three maps to one deletes the last two labels, and
        // the first gets its new text below.
        delete mapLines_.back();
        mapLines_.pop_back();
    }
    while (mapLines_.size() < figures_.mapLines.size()) {
        auto* label = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::secondary());
        label->setWordWrap(true);
        // Inserting at the warning's present index puts the label just above it and below the map
        // lines already there, so the vector and the screen keep the same order.
        column_->insertWidget(column_->indexOf(warning_), label);
        mapLines_.push_back(label);
    }
    for (std::size_t i = 0; i < mapLines_.size(); ++i)
        mapLines_[i]->setText(QString::fromStdString(figures_.mapLines[i]));
    warning_->setText(QString::fromStdString(figures_.warning));
    // Hidden when empty, so it takes no room in the column.
    warning_->setVisible(!figures_.warning.empty());
}

} // namespace monitor
