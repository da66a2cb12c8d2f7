// The joint-distribution documents of tests/simul/joint_data.h in the program's windows,
// with a wait for a build's end that runs the event loop.
#pragma once
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "simul/jointbuild.h"
#include "simwindow_fixture.h"
#include "tests/simul/joint_data.h"

namespace orv_jointtest {

using namespace orv;
using namespace orv_simtest;

// Runs the event loop until the build has ended (its end handler ran) or 60 s passed.
inline bool WaitForBuild(const std::function<bool()>& running) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

}  // namespace orv_jointtest
