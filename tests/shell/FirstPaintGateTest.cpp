/*
 * Checks when a FirstPaintGate runs the work handed to it, with the window's paints and the work
 * writing into one log that shows their order. The gate's time limit is an hour where it must play
 * no part, and 50 ms where no paint ever comes.
 */
#include "tests/support/QtTestSupport.h"
#include "updater/shell/FirstPaintGate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// A window that writes its paints into the log the work writes to.
class LoggingWindow : public QWidget {
  public:
    explicit LoggingWindow(std::vector<std::string>& log) : log_(log) { resize(120, 60); }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override { log_.push_back("paint"); }

  private:
    std::vector<std::string>& log_;
};

// Works on a copy, so the caller's log keeps its paints. A window may paint more than once, so
// paint, first, paint, second compares as first, second.
std::vector<std::string> withoutPaints(std::vector<std::string> log) {
    std::erase(log, "paint");
    return log;
}

TEST(FirstPaintGateTest, WorkWaitsForTheFirstPaintAndThenRunsInTheOrderGiven) {
    test::application<QApplication>();
    std::vector<std::string> log;
    LoggingWindow window(log);
    FirstPaintGate gate(&window, 1h);
    gate.run([&] { log.push_back("first"); });
    window.show();
    gate.run([&] { log.push_back("second"); });
    // Showing the window is not enough: the gate must stay shut until events are processed and the
    // paint happens.
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(withoutPaints(log), std::vector<std::string>{});

    ASSERT_TRUE(test::processEventsUntil([&] { return gate.isOpen(); }));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "paint");
    // Once open, work runs at once.
    gate.run([&] { log.push_back("third"); });
    EXPECT_EQ(log.back(), "third");
    EXPECT_EQ(withoutPaints(log), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(FirstPaintGateTest, WithoutAWindowWorkRunsAtOnce) {
    test::application<QApplication>();
    FirstPaintGate gate(nullptr, 1h);
    bool ran = false;
    gate.run([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(gate.isOpen());
}

TEST(FirstPaintGateTest, AWindowNeverPaintedOpensTheGateAtTheLatest) {
    test::application<QApplication>();
    std::vector<std::string> log;
    LoggingWindow window(log);  // never shown
    FirstPaintGate gate(&window, 50ms);
    gate.run([&] { log.push_back("work"); });
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(test::processEventsUntil([&] { return gate.isOpen(); }));
    // The log holding nothing but the work also proves that no paint opened the gate.
    EXPECT_EQ(log, std::vector<std::string>{"work"});
}

}  // namespace
}  // namespace orv
