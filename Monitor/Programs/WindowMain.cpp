// rovan-server: the monitor model with its window and tray icon (Monitor/Programs/WindowRun.hpp).
#include "Monitor/Programs/WindowRun.hpp"

int main(int argc, char** argv) {
    return rovanserver::runWindow(argc, argv);
}
