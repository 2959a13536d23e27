// ui_tv_window FOLDER: the server's window on the display it is given, over a model kept to itself
// (relay off, confined to loopback as rovan-server --loopback is, the fixture packs), for
// the window-manager test of TV mode. Once the window shows it turns TV mode on and prints
// "tv on 0x<window id>"; SIGUSR1 turns it off again ("tv off"); SIGTERM or SIGINT ends it.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/ServerRun.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/QtMainQueue.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_tv_window FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Before Qt's threads start, so that only the notifier below takes these.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) return 1;

    rovantest::loadFixturePacks();
    QApplication application(argc, argv);
    monitor::QtMainQueue main;
    auto writes = std::make_shared<voveravu::ManualQueue>();
    auto settings = std::make_shared<rovancore::Defaults>(folder / "defaults.json", writes);
    settings->setBool(monitor::MonitorModel::relayKey, false);

    monitor::MonitorModel::Options o;
    o.main = &main;
    o.settings = settings;
    o.supportFolder = folder / "support";
    o.arguments = {"ui_tv_window", "-status", "off"};
    o.log = [](std::string_view) {};
    o.print = [](std::string_view) {};
    rovanserver::confineToLoopback(o);
    auto worker = std::make_shared<voveravu::ManualQueue>();
    o.portMap.worker = worker;
    o.powBits = 8;
    auto files = std::make_shared<voveravu::ManualQueue>();
    o.files = files;
    o.watcherSnapshot = [](const rovancore::PeerNode&) { return monitor::MonitorModel::emptySnapshot(); };
    auto model = monitor::MonitorModel::make(std::move(o));
    auto changes = std::make_unique<monitor::ModelChanges>(model);
    auto app = std::make_unique<monitor::RovanMonitorApp>(*changes, false, [] {});

    QTimer::singleShot(0, [&] {
        model->setTvMode(true);
        std::printf("tv on 0x%llx\n", static_cast<unsigned long long>(app->window().winId()));
        std::fflush(stdout);
    });
    QSocketNotifier notifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) != sizeof info) return;
        if (info.ssi_signo == SIGUSR1) {
            model->setTvMode(false);
            std::printf("tv off\n");
            std::fflush(stdout);
            return;
        }
        QApplication::quit();
    });
    QApplication::exec();
    app.reset();
    changes.reset();
    model.reset();
    // What the model handed its file queues goes, as in the model's tests.
    files->drain();
    writes->drain();
    worker->drain();
    ::close(signalFd);
    return 0;
}
