#include "Monitor/UI/AgeSpread.hpp"

#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace monitor {

AgeSpread::AgeSpread(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(4);
    auto* bands = new QHBoxLayout;
    bands->setSpacing(6);
    const QFont heavy = TextStyles::heavyMono(13);
    for (std::size_t i = 0; i < rovancore::allAgeBands.size(); ++i) {
        figures_.columns[i] = {rovancore::allAgeBands[i], rovancore::title(rovancore::allAgeBands[i]), 0};
        auto* band = new QVBoxLayout;
        band->setSpacing(1);
        counts_[i] = plainLabel(heavy, Colours::secondary(), Qt::AlignCenter);
        band->addWidget(counts_[i]);
        auto* title =
            plainLabel(TextStyles::font(TextStyle::caption2, font()), Colours::secondary(), Qt::AlignCenter);
        title->setText(QString::fromStdString(figures_.columns[i].title));
        band->addWidget(title);
        bands->addLayout(band, 1);
    }
    column->addLayout(bands);
    outNow_ = plainLabel(TextStyles::font(TextStyle::caption2, font()), Colours::secondary(),
                         Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(outNow_);
    column->addStretch(1);
    setValues({}, {});
}

void AgeSpread::setValues(const std::map<rovancore::AgeBand, std::int64_t>& preview,
                          const std::vector<rovancore::BotStatus>& live) {
    figures_ = ageSpread(preview, live);
    for (std::size_t i = 0; i < figures_.columns.size(); ++i) {
        const AgeSpreadColumn& band = figures_.columns[i];
        counts_[i]->setText(QString::number(band.planned));
        setTextColour(*counts_[i], band.planned == 0 ? Colours::secondary() : Colours::primary());
    }
    outNow_->setText(QString::fromStdString(figures_.outNow));
    outNow_->setVisible(!figures_.outNow.empty());
}

} // namespace monitor
