/*
 * Draws pictures of the monitor off screen and writes them as PNG files, once or at intervals.
 * scheduleIfAsked starts a SnapshotTask; when its timer is due it calls pass, which has save write
 * the pane's picture and may have a second one written beside it. Both save and saveMap build a
 * widget tree and hand it to write, which renders it, encodes it in memory and replaces the file.
 * Reasons for failure travel back as optional strings, empty when the picture was written, and
 * pass turns them into the lines the task warns with. One reading of the clock serves a whole
 * pass.
 */
#include "Monitor/UI/MonitorSnapshot.hpp"

#include "Monitor/LedgerPane.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/NetworkGraph.hpp"
#include "Monitor/RecordsBoard.hpp"
#include "Monitor/SnapshotPlan.hpp"
#include "Monitor/SnapshotTexts.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/LedgerPaneView.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/NetworkMapCanvas.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/RecordsPane.hpp"
#include "Monitor/UI/ServerCard.hpp"
#include "Monitor/UI/SnapshotViews.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

namespace monitor::MonitorSnapshot {

namespace {

// The content on the snapshot background, `padding` points on every side, in the window's dark
// palette; `width` fixes the frame's width (the padding inside it), 0 lets the content decide.
std::unique_ptr<QWidget> framed(int width, int padding, int spacing) {
    auto frame = std::make_unique<QWidget>();
    QPalette palette = Colours::darkPalette();
    palette.setColor(QPalette::Window, snapshotBackground());
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    if (width > 0) frame->setFixedWidth(width);
    // The frame owns the column, and widgets added to it become the frame's children, so callers
    // pass bare `new` widgets and have just the frame to free.
    auto* column = new QVBoxLayout(frame.get());
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    return frame;
}

// The cast holds for frames made by framed, whose layout is a QVBoxLayout; no other widget may be
// passed.
QVBoxLayout& columnOf(QWidget& frame) {
    return *static_cast<QVBoxLayout*>(frame.layout());
}

QLabel* headerLabel(const std::string& text) {
    auto* label = plainLabel(snapshotFont(SnapshotStyle::header), namedColour(NamedColour::cyan),
                             Qt::AlignLeft | Qt::AlignTop);
    label->setText(monitor::text(text));
    return label;
}

// Holds the timers of one schedule; a child of the model's change hub, so it ends with it.
class SnapshotTask final : public QObject {
public:
    SnapshotTask(ModelChanges& changes, SnapshotSchedule schedule, std::function<double()> now,
                 LaunchArguments::Warn warn)
        : QObject(&changes), changes_(changes), schedule_(std::move(schedule)), now_(std::move(now)),
          warn_(std::move(warn)) {
        timer_.setSingleShot(true);
        // Qt's default timer type may be off by 5 %, which is 3 minutes on a wait of an hour.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        waitFor(schedule_.delay);
    }

private:
    using Clock = std::chrono::steady_clock;

    // Sets the moment the next pass is due and starts the timer towards it. A negative wait counts
    // as 0. The due time is kept on the steady clock, so setting the system's clock neither brings
    // a pass forward nor holds it back.
    void waitFor(double seconds) {
        const auto wait = std::chrono::duration<double>(std::max(seconds, 0.0));
        due_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(wait);
        // Through the event loop even when due now, so that the window's work goes on between
        // passes.
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(
            std::min<Clock::duration>(due_ - Clock::now(), std::chrono::hours(24))));
    }

    // A timer holds at most about 24 days: longer waits go in steps of a day.
    void tick() {
        // With a wait of 36 hours the first shot comes after 24, finds 12 left and starts the
        // timer again; the second makes the picture. Rounding up to whole milliseconds keeps a
        // remainder of 0.3 ms from becoming a 0 ms timer that fires before the time is due.
        const auto left = due_ - Clock::now();
        if (left > Clock::duration::zero()) {
            timer_.start(std::chrono::ceil<std::chrono::milliseconds>(
                std::min<Clock::duration>(left, std::chrono::hours(24))));
            return;
        }
        // The pane is read now, so the picture follows what the monitor shows at this moment, not
        // what it showed when the schedule was read.
        const auto failed = pass(changes_, changes_.model().pane(), schedule_.path, now_());
        if (warn_)
            for (const auto& line : failed)
                warn_(line + (schedule_.every ? "; the next pass tries again" : ""));
        // Counted from the end of this pass: with 60 seconds asked for and 2 spent drawing, passes
        // start 62 seconds apart and cannot pile up. Without an interval the timer stays stopped.
        if (schedule_.every) waitFor(*schedule_.every);
    }

    ModelChanges& changes_;
    SnapshotSchedule schedule_;
    std::function<double()> now_;
    LaunchArguments::Warn warn_;
    QTimer timer_;
    Clock::time_point due_{};
};

// The TV board as of the pass's time, like every other part of the picture.
std::unique_ptr<QWidget> liveBoard(ModelChanges& changes, double now) {
    auto frame = framed(1500, 24, 0);
    columnOf(*frame).addWidget(new BroadcastBoard(&changes, [now] { return now; }));
    return frame;
}

// A pane's own view at the size the window gives it, framed like the other pictures.
std::unique_ptr<QWidget> paneView(ModelChanges& changes, const std::optional<Pane>& pane) {
    // The width includes the padding: 1300 + 2 × 24 = 1348 leaves the pane its full 1300.
    auto frame = framed(paneSize.width() + 48, 24, 0);
    auto view = makePaneView(pane, changes);
    view->setFixedSize(paneSize);
    columnOf(*frame).addWidget(view.release());
    return frame;
}

std::unique_ptr<QWidget> records(ModelChanges& changes, double now) {
    auto frame = framed(1300, 24, 20);
    columnOf(*frame).addWidget(new ServerCard(changes));
    columnOf(*frame).addWidget(new RecordsBoardView(RecordsBoard::make(changes.model().book(), now)));
    return frame;
}

} // namespace

std::unique_ptr<QWidget> ledgerPicture(const LedgerValues& values, double now) {
    auto frame = framed(1300, 24, 14);
    columnOf(*frame).addWidget(
        headerLabel("ROVAN SERVER · LEDGER · " + values.network + " · " + snapshotClock(now)));
    auto* board = new LedgerBoardView;
    board->setValues(values);
    columnOf(*frame).addWidget(board);
    return frame;
}

void scheduleIfAsked(ModelChanges& changes, const std::vector<std::string>& arguments,
                     LaunchArguments::Warn warn, std::function<double()> now) {
    auto schedule = SnapshotSchedule::read(LaunchArguments(arguments, warn));
    if (!schedule) return;
    if (!now) now = [] { return voveravu::wallSeconds(); };
    // Nothing keeps this pointer: the task is a child of `changes`, which deletes it.
    new SnapshotTask(changes, std::move(*schedule), std::move(now), std::move(warn));
}

std::vector<std::string> pass(ModelChanges& changes, const std::optional<Pane>& pane, const std::string& path,
                              double now) {
    const auto chosen = SnapshotPass::of(pane, path);
    std::vector<std::string> failed;
    const auto tell = [&](const std::string& file, const std::optional<std::string>& why) {
        if (why) failed.push_back("could not write the snapshot " + file + ": " + *why);
    };
    // A failure here does not stop the second picture; the two are tried and reported separately,
    // so the result has at most two lines.
    tell(path, save(changes, pane, path, now));
    if (chosen.second == SnapshotPicture::records)
        tell(chosen.secondPath, save(changes, Pane::records, chosen.secondPath, now));
    if (chosen.second == SnapshotPicture::busiestCourse)
        tell(chosen.secondPath, saveMap(changes, true, chosen.secondPath, now));
    return failed;
}

std::optional<std::string> save(ModelChanges& changes, const std::optional<Pane>& pane,
                                const std::string& path, double now) {
    auto& model = changes.model();
    std::unique_ptr<QWidget> view;
    switch (SnapshotPass::of(pane, path).first) {
    // Both kinds give the whole network here; the busiest course is drawn by pass, which calls
    // saveMap itself.
    case SnapshotPicture::networkOverview:
    case SnapshotPicture::busiestCourse:
        return saveMap(changes, false, path, now);
    case SnapshotPicture::liveBoard:
        view = liveBoard(changes, now);
        break;
    case SnapshotPicture::records:
        view = records(changes, now);
        break;
    case SnapshotPicture::ledger:
        view = ledgerPicture(LedgerValues::of(model), now);
        break;
    case SnapshotPicture::bots:
        view = std::make_unique<BotsSnapshotView>(BotsSnapshotLines::of(BotsSnapshotFacts::of(model, now)));
        break;
    case SnapshotPicture::pane:
        view = paneView(changes, pane);
        break;
    case SnapshotPicture::monitor:
        view = std::make_unique<MonitorSnapshotView>(
            MonitorSnapshotLines::of(MonitorSnapshotFacts::of(model, now)));
        break;
    }
    // The cases that leave the switch have set the view, the map ones having returned already. A
    // new kind of picture needs its own case, as write takes a reference.
    return write(*view, path);
}

std::optional<std::string> saveMap(ModelChanges& changes, bool course, const std::string& path, double now) {
    auto& model = changes.model();
    std::vector<rovancore::PeerSnapshot> peers = model.snap().peers;
    const auto& relayPeers = model.relaySnap().peers;
    peers.insert(peers.end(), relayPeers.begin(), relayPeers.end());
    const auto mine = model.ownKeys();
    // The graph is laid out for this size and the canvas below is fixed to the same one, so the
    // two must change together.
    const NetworkGraph::Size size{1300, 900};

    NetworkGraph graph;
    if (!course) {
        graph = NetworkGraph::overview(peers, mine, size);
    } else if (const auto busiest = busiestPeerCourse(NetworkGraph::merge(peers, mine))) {
        graph = NetworkGraph::course(*busiest, peers, mine, size);
    } else {
        // With no busiest course the picture is still written, with an empty graph under this
        // line.
        graph.summary = "Listening…";
    }

    auto frame = framed(0, 24, 10);
    auto& column = columnOf(*frame);
    column.addWidget(
        headerLabel("ROVAN SERVER · NETWORK MAP · " + model.snap().network + " · " + snapshotClock(now)));
    auto* summary = plainLabel(QFont(), Colours::secondary(), Qt::AlignLeft | Qt::AlignTop);
    summary->setText(text(graph.summary));
    column.addWidget(summary);
    auto* canvas = new NetworkMapCanvas;
    canvas->setFixedSize(1300, 900);
    // The graph is moved away here, so its summary had to be read above.
    canvas->setGraph(std::move(graph));
    column.addWidget(canvas);
    return write(*frame, path);
}

QImage render(QWidget& view) {
    // The view has to be shown to be laid out fully, and this attribute keeps it off the screen
    // meanwhile.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Lay everything out now; the pass runs to its end without the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.adjustSize();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The size hint's height is the wrapping grids' height at their narrowest; at the frame's own
    // width they take another, so nothing is cut off and no empty band is left.
    if (QLayout* layout = view.layout(); layout && layout->hasHeightForWidth()) {
        view.resize(view.width(), std::max(view.minimumHeight(), layout->totalHeightForWidth(view.width())));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const QSize points = view.size();
    if (points.isEmpty()) return {};
    // Points become pixels at 1.5 each: a pane's frame of 1348 × 848 points gives 2022 × 1272
    // pixels. The device pixel ratio set below lets the view go on painting in points.
    QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(scale);
    image.fill(snapshotBackground());
    view.render(&image);
    view.hide();
    return image;
}

std::optional<std::string> write(QWidget& view, const std::string& path) {
    const QImage image = render(view);
    if (image.isNull()) return "the picture could not be drawn";
    // Encoded in memory first, so a failure to encode leaves the file on disk untouched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return "the picture could not be encoded";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.constData());
    if (const auto error = voveravu::AtomicFile::write(
            path, voveravu::ByteView(bytes, static_cast<std::size_t>(png.size())),
            voveravu::AtomicFile::Access::shared, voveravu::AtomicFile::Folders::existing))
        return error.message();
    return std::nullopt;
}

} // namespace monitor::MonitorSnapshot
