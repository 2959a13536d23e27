/*
 * Builds a card of labels once and from then on only rewrites their texts and colours. The first
 * constructor makes the widgets and fills them from default facts; the second runs it, then
 * subscribes to the model. Both end in setFacts, which walks titles_, values_ and labels_ with the
 * same two indices that built them, so the facts and the label arrays must keep the same shape:
 * two tallies of five figures.
 */
#include "Monitor/UI/ServerCard.hpp"

#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FitLabel.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace monitor {

ServerCard::ServerCard(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new GradientCard;
    outer->addWidget(card);
    QVBoxLayout* column = card->column();

    auto* header = new QHBoxLayout;
    auto* title = plainLabel(TextStyles::font(TextStyle::caption2, font(), true), Colours::secondary());
    title->setText(QString::fromStdString(rovancore::tr("YOUR SERVER")));
    header->addWidget(title, 0, Qt::AlignBaseline);
    status_ = plainLabel(TextStyles::font(TextStyle::callout, font()), Colours::orange());
    header->addWidget(status_, 0, Qt::AlignBaseline);
    header->addStretch(1);
    column->addLayout(header);

    port_ = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::secondary());
    port_->setWordWrap(true);
    port_->hide();
    column->addWidget(port_);

    // The two tallies side by side where they fit whole, else one above the other.
    auto* tallies = new AdaptiveGrid(1, 14, 12, AdaptiveGrid::CellAlignment::top);
    tallies->setColumnsFitCells(true);
    QFont valueFont(QStringLiteral("DejaVu Sans Mono"));
    // Where the named font is not installed, the hint steers Qt to another fixed-width one, so
    // digits keep one width as the figures change.
    valueFont.setStyleHint(QFont::Monospace);
    valueFont.setPointSizeF(font().pointSizeF());
    valueFont = TextStyles::sized(22, valueFont);
    valueFont.setWeight(QFont::Black);
    // c picks the tally and f the figure in it, as in setFacts. The widgets are made without a
    // parent; the layouts hand them to the card, which then deletes them, so the stored pointers
    // own nothing.
    for (std::size_t c = 0; c < titles_.size(); ++c) {
        auto* box = new QWidget;
        auto* tally = new QVBoxLayout(box);
        tally->setContentsMargins(0, 0, 0, 0);
        tally->setSpacing(6);
        titles_[c] = plainLabel(TextStyles::font(TextStyle::caption2, font(), true), Colours::secondary());
        tally->addWidget(titles_[c]);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(18);
        for (std::size_t f = 0; f < values_[c].size(); ++f) {
            auto* fact = new QVBoxLayout;
            fact->setSpacing(1);
            values_[c][f] = new FitLabel({}, 0.6);
            values_[c][f]->setFont(valueFont);
            values_[c][f]->setColour(Qt::white);
            fact->addWidget(values_[c][f]);
            labels_[c][f] = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::secondary());
            fact->addWidget(labels_[c][f]);
            figures->addLayout(fact);
        }
        figures->addStretch(1);
        tally->addLayout(figures);
        tallies->addWidget(box);
    }
    column->addLayout(tallies);
    // Filled from the default facts, so the card is complete even if no model is ever given.
    setFacts(facts_);
}

ServerCard::ServerCard(ModelChanges& changes, QWidget* parent) : ServerCard(parent) {
    // With `this` as context the connection ends with the card, so the lambda never runs on a
    // deleted one.
    connect(&changes, &ModelChanges::changed, this,
            [this, &changes] { setFacts(ServerCardFacts::of(changes.model())); });
    // The signal tells only later changes; the present state has to be fetched once by hand.
    setFacts(ServerCardFacts::of(changes.model()));
}

void ServerCard::setFacts(const ServerCardFacts& facts) {
    facts_ = facts;
    status_->setText(QString::fromStdString(facts.relayStatus));
    setTextColour(*status_, facts.relayReachable ? Colours::green() : Colours::orange());
    // Without a port line the label is emptied and hidden, and a hidden widget takes no room in
    // the column.
    port_->setText(QString::fromStdString(facts.portLine.value_or("")));
    port_->setVisible(facts.portLine.has_value());
    for (std::size_t c = 0; c < titles_.size(); ++c) {
        titles_[c]->setText(QString::fromStdString(facts.columns[c].title));
        for (std::size_t f = 0; f < values_[c].size(); ++f) {
            values_[c][f]->setText(QString::fromStdString(facts.columns[c].facts[f].value));
            labels_[c][f]->setText(QString::fromStdString(facts.columns[c].facts[f].label));
        }
    }
}

} // namespace monitor
