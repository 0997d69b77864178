#pragma once
// The one Qt application of the link test program, for tests that run real ports and timers.

#include <QCoreApplication>

namespace z102::testing {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "link_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace z102::testing
