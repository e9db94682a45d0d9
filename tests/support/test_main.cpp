#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a Qt application object, so event loops, timers, sockets and (in
// the screen tests, offscreen) widgets work. QApplication serves headless tests as well.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
