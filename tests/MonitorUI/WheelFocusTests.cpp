// The mouse wheel over the window's settings: a slider, spin box or combo box that has not been
// clicked leaves its value, and its file, as they were and lets the page under it scroll; once it
// has focus it takes the wheel. The wheel events go through QApplication, as the pointer's do.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/BotsPane.hpp"
#include "Monitor/UI/FleetForm.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorView.hpp"
#include "Monitor/UI/NetworkPane.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One notch of the wheel, towards the user, over the middle of `widget`: an event from the window
// system, as QTest's mouse clicks are, which Qt offers to the widget and then to its parents until
// one takes it.
void wheel(QWidget& widget, int notches = -1) {
    const QPointF at = QRectF(widget.rect()).center();
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&widget, &event);
    QApplication::processEvents();
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class WheelFocusTest : public rovantest::WatchedModelTest {
protected:
    WheelFocusTest() {
        make();
        changes = std::make_unique<monitor::ModelChanges>(model);
        writes->drain();
        settingsBefore = contents(dir.path / "defaults.json");
    }
    ~WheelFocusTest() override { changes.reset(); }

    // Shows `widget` as the active window, so that a control given focus has it.
    void showActive(QWidget& widget) {
        widget.resize(900, 500);
        widget.show();
        widget.activateWindow();
        QApplication::setActiveWindow(&widget);
        QApplication::processEvents();
    }

    // Nothing reached a file: no fleet.json, defaults.json as it was.
    void expectNothingWritten() {
        writes->drain();
        files->drain();
        EXPECT_FALSE(fs::exists(dir.path / "support" / "fleet.json"));
        EXPECT_EQ(contents(dir.path / "defaults.json"), settingsBefore);
    }

    std::unique_ptr<monitor::ModelChanges> changes;
    std::string settingsBefore;
};

TEST_F(WheelFocusTest, TheFleetFormsControlsTakeTheWheelOnlyOnceFocused) {
    monitor::BotsPane pane(*changes);
    showActive(pane);
    monitor::FleetForm& form = pane.form();
    auto* scroll = pane.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QScrollBar& page = *scroll->verticalScrollBar();
    ASSERT_GT(page.maximum(), 0) << "the form must be taller than its pane for the page to scroll";
    const std::string network = model->network();
    const rovancore::FleetSettings fleet = model->fleet();
    const int women = form.women().value(), count = form.countBox().value(),
              networkIndex = form.network().currentIndex();

    // The page scrolls under the pointer; no control moves.
    for (QWidget* control : {static_cast<QWidget*>(&form.women()), static_cast<QWidget*>(&form.countBox()),
                             static_cast<QWidget*>(&form.network())}) {
        SCOPED_TRACE(control->metaObject()->className());
        page.setValue(page.maximum() / 2);
        const int at = page.value();
        ASSERT_FALSE(control->hasFocus());
        wheel(*control);
        EXPECT_GT(page.value(), at) << "the wheel scrolls the form";
    }
    EXPECT_EQ(form.women().value(), women);
    EXPECT_EQ(form.countBox().value(), count);
    EXPECT_EQ(form.network().currentIndex(), networkIndex);
    EXPECT_EQ(model->network(), network);
    EXPECT_EQ(model->fleet(), fleet);
    expectNothingWritten();

    // Clicked (or tabbed to), a slider takes the wheel and its change is saved.
    form.women().setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(form.women().hasFocus());
    wheel(form.women(), 1);
    EXPECT_NE(form.women().value(), women);
    EXPECT_TRUE(fs::exists(dir.path / "support" / "fleet.json"));
}

TEST_F(WheelFocusTest, TheWatchPickerAndTheHeadersNetworkPickerIgnoreAPassingWheel) {
    const auto limit = model->watchLimit();
    monitor::NetworkPane pane(*changes);
    showActive(pane);
    const auto watcher = model->watcher();
    wheel(pane.watchPicker());
    wheel(pane.watchPicker(), 1);
    EXPECT_EQ(model->watchLimit(), limit);
    EXPECT_EQ(model->watcher(), watcher) << "the watcher was not restarted";

    monitor::RovanMonitorApp app(*changes, false, [] {});
    QApplication::processEvents();
    const std::string network = model->network();
    QComboBox& picker = app.view().networkPicker();
    ASSERT_EQ(picker.focusPolicy(), Qt::StrongFocus);
    wheel(picker);
    wheel(picker, 1);
    EXPECT_EQ(model->network(), network);
    expectNothingWritten();
}

} // namespace
