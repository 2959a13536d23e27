#include "Monitor/UI/BoardCardViews.hpp"

#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/TextStyles.hpp"

namespace monitor {

namespace {

BoardLine titleLine(const std::string& title, const QFont& base) {
    return {{BoardSpan::label(text(title), TextStyles::font(TextStyle::caption2, base, true),
                              Colours::secondary())}};
}

BoardLine noteLine(const std::string& note, TextStyle style, const QFont& base) {
    return {{BoardSpan::label(text(note), TextStyles::font(style, base), Colours::secondary())}};
}

// Flag and name cut to the room left, then the bot symbol.
void addRider(BoardLine& line, const BoardRider& rider, const QFont& base) {
    BoardSpan label =
        BoardSpan::label(text(rider.label), TextStyles::font(TextStyle::callout, base), Colours::primary());
    label.shrinks = true;
    line.spans.push_back(std::move(label));
    if (rider.isBot)
        line.spans.push_back(
            BoardSpan::symbol("cpu", TextStyles::font(TextStyle::caption2, base), Colours::secondary()));
}

BoardSpan callout(const std::string& value, const QFont& base, const QColor& colour, bool bold = false) {
    return BoardSpan::label(text(value), TextStyles::font(TextStyle::callout, base, bold), colour);
}

BoardSpan category(const std::string& value, const QFont& base) {
    return BoardSpan::label(text(value), TextStyles::font(TextStyle::caption2, base), Colours::secondary());
}

} // namespace

std::vector<BoardLine> BoardCardLines::group(const GroupCard& card, const QFont& base) {
    std::vector<BoardLine> lines;
    BoardLine header{{BoardSpan::label(text(card.name), heavyFont(13, base),
                                       card.isBreak ? Colours::yellow() : Colours::primary())}};
    header.spans.front().shrinks = true;
    if (card.gap) {
        header.spans.push_back(BoardSpan::stretch());
        header.spans.push_back(
            BoardSpan::label(text(*card.gap), heavyFont(15, base, true), namedColour(card.gapColour)));
    }
    lines.push_back(std::move(header));
    lines.push_back(noteLine(card.summary, TextStyle::caption, base));
    for (const GroupCard::Row& row : card.rows) {
        BoardLine line;
        line.baseline = false;
        addRider(line, row.rider, base);
        line.spans.push_back(category(row.category, base));
        line.spans.push_back(BoardSpan::stretch());
        line.spans.push_back(callout(row.wkg, base, row.strong ? Colours::pink() : Colours::primary()));
        lines.push_back(std::move(line));
    }
    if (card.more) lines.push_back(noteLine(*card.more, TextStyle::caption, base));
    return lines;
}

std::vector<BoardLine> BoardCardLines::alone(const LoneCard& card, const QFont& base) {
    std::vector<BoardLine> lines;
    lines.push_back({{BoardSpan::label(text(card.title), heavyFont(13, base), Colours::primary())}});
    lines.push_back(noteLine(card.count, TextStyle::caption, base));
    for (const LoneCard::Row& row : card.rows) {
        BoardLine line;
        line.baseline = false;
        addRider(line, row.rider, base);
        line.spans.push_back(category(row.category, base));
        line.spans.push_back(BoardSpan::stretch());
        line.spans.push_back(callout(row.speed, base, Colours::secondary()));
        line.spans.push_back(callout(row.wkg, base, Colours::primary()));
        lines.push_back(std::move(line));
    }
    if (card.more) lines.push_back(noteLine(*card.more, TextStyle::caption, base));
    return lines;
}

std::vector<BoardLine> BoardCardLines::topPower(const TopPowerFacts& facts, const QFont& base) {
    std::vector<BoardLine> lines{titleLine(facts.title, base)};
    for (const TopPowerFacts::Row& row : facts.rows) {
        BoardLine line;
        line.baseline = false;
        addRider(line, row.rider, base);
        line.spans.push_back(BoardSpan::stretch());
        line.spans.push_back(callout(row.power, base, Colours::secondary()));
        line.spans.push_back(callout(row.wkg, base, Colours::pink(), true));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<BoardLine> BoardCardLines::standings(const StandingsFacts& facts, const QFont& base) {
    std::vector<BoardLine> lines{titleLine(facts.title, base)};
    if (facts.empty) lines.push_back({{BoardSpan::label(text(*facts.empty), base, Colours::secondary())}});
    for (const StandingsFacts::Row& row : facts.rows) {
        BoardLine line;
        line.spacing = 6;
        line.baseline = false;
        BoardSpan position = callout(row.position, base, namedColour(row.positionColour));
        position.frame = 22;
        position.alignment = Qt::AlignRight;
        line.spans.push_back(std::move(position));
        addRider(line, row.rider, base);
        line.spans.push_back(BoardSpan::stretch());
        if (row.points) line.spans.push_back(callout(*row.points, base, Colours::green()));
        if (row.result) line.spans.push_back(callout(*row.result, base, Colours::secondary()));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<BoardLine> BoardCardLines::commentary(const CommentaryFacts& facts, const QFont& base) {
    std::vector<BoardLine> lines{titleLine(facts.title, base)};
    if (facts.empty) lines.push_back({{BoardSpan::label(text(*facts.empty), base, Colours::secondary())}});
    for (const CommentaryFacts::Row& row : facts.rows) {
        BoardLine line;
        line.spacing = 6;
        line.opacity = row.opacity;
        line.spans.push_back(BoardSpan::label(text(row.time), TextStyles::font(TextStyle::caption, base),
                                              Colours::secondary()));
        BoardSpan symbol = BoardSpan::symbol(row.symbol.c_str(), base, Colours::yellow());
        symbol.frame = 16;
        line.spans.push_back(std::move(symbol));
        BoardSpan said = BoardSpan::label(text(row.text), base, Colours::primary());
        said.wraps = true;
        line.spans.push_back(std::move(said));
        lines.push_back(std::move(line));
    }
    return lines;
}

BoardCard::Look BoardCardLines::groupLook(const GroupCard& card) {
    BoardCard::Look look;
    if (card.isBreak) {
        look.fill = 0.09;
        look.border = Colours::faded(Colours::yellow(), 0.5);
    }
    return look;
}

BoardCard::Look BoardCardLines::plainLook() {
    return {};
}

BoardCard::Look BoardCardLines::commentaryLook() {
    BoardCard::Look look;
    look.spacing = 6;
    return look;
}

GroupsColumn::GroupsColumn(QWidget* parent)
    : QWidget(parent),
      grid_(new AdaptiveGrid(minimumColumnWidth, spacing, spacing, AdaptiveGrid::CellAlignment::top, this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void GroupsColumn::setFacts(const GroupsColumnFacts& facts) {
    const QFont base = font();
    std::vector<std::pair<BoardCard::Look, std::vector<BoardLine>>> shown;
    shown.reserve(facts.groups.size() + 1);
    for (const GroupCard& card : facts.groups)
        shown.emplace_back(BoardCardLines::groupLook(card), BoardCardLines::group(card, base));
    if (facts.alone)
        shown.emplace_back(BoardCardLines::plainLook(), BoardCardLines::alone(*facts.alone, base));
    // The grid only grows: cards past the ones shown wait hidden for the next busy moment.
    while (cards_.size() < shown.size()) {
        cards_.push_back(new BoardCard);
        grid_->addWidget(cards_.back());
    }
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (i < shown.size()) {
            cards_[i]->setLines(shown[i].first, std::move(shown[i].second));
            cards_[i]->show();
        } else {
            cards_[i]->hide();
        }
    }
    shown_ = shown.size();
    grid_->invalidate();
}

std::vector<const BoardCard*> GroupsColumn::cards() const {
    return {cards_.begin(), cards_.begin() + static_cast<std::ptrdiff_t>(shown_)};
}

} // namespace monitor
