/*
 * Lays out a title line over a profile view and fills both from one call to setProfile. The two
 * title texts are worked out from the lap and the riders, which then move on to the view. The card
 * itself keeps neither.
 */
#include "Monitor/UI/ProfileCard.hpp"

#include "Monitor/ProfilePlot.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace monitor {

ProfileCard::ProfileCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new QHBoxLayout;
    title->setAlignment(Qt::AlignVCenter);
    auto* heading = plainLabel(TextStyles::font(TextStyle::caption2, font(), true), Colours::secondary());
    heading->setText(QString::fromStdString(rovancore::tr("PROFILE")));
    title->addWidget(heading);
    figures_ = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::secondary());
    title->addWidget(figures_);
    title->addStretch(1);
    climbing_ = plainLabel(TextStyles::font(TextStyle::caption, font()), Colours::orange());
    title->addWidget(climbing_);
    column->addLayout(title);
    profile_ = new ProfileView;
    column->addWidget(profile_, 1);
}

void ProfileCard::setProfile(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                             std::optional<std::string> selected) {
    // No lap leaves the text empty, which also clears the figures of an earlier lap.
    figures_->setText(lap ? QString::fromStdString(ProfilePlot::lapFigures(*lap)) : QString());
    const auto climbing = ProfilePlot::climbing(riders);
    climbing_->setText(QString::fromStdString(climbing.value_or("")));
    // With no text the label is hidden, and the layout gives it no room.
    climbing_->setVisible(climbing.has_value());
    // The moves come last, since both texts above read these arguments; false asks for the
    // full-size look.
    profile_->setProfile(std::move(lap), std::move(riders), std::move(selected), false);
}

} // namespace monitor
