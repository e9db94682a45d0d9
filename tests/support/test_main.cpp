#include <gtest/gtest.h>
#include <QApplication>

#include "support/posted_events.h"

namespace {

// What a test leaves to the event loop when it ends runs before the next test, as the program's
// own loop runs it. Left undone, the waiting frames would stay suspended and show as leaks at
// exit.
class EventLoopDrain : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { tagbench::test::runPostedEvents(); }
};

}  // namespace

// Every test program runs with a Qt application object, so event loops, timers, sockets and (in
// the screen tests, offscreen) widgets work. QApplication serves headless tests as well.
int main(int argc, char** argv) {
    // Tests read the program's warnings and errors, which a release build keeps quiet. Rules from
    // the environment override the program's own; they are read while the application object is
    // made and then dropped, so the programs a test starts keep their own quiet.
    const bool ownRules = qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    if (ownRules) {
        qputenv("QT_LOGGING_RULES", "tagbench.*.warning=true;tagbench.*.critical=true");
    }
    QApplication app(argc, argv);
    if (ownRules) {
        qunsetenv("QT_LOGGING_RULES");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Appended: it runs after the printer has reported the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new EventLoopDrain);
    return RUN_ALL_TESTS();
}
