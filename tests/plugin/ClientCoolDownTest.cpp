/*
 * Checks a cool-down kept per port, with made-up clock values so that nothing sleeps: after a
 * time-out that port may not be asked for 10 seconds, while another port is unaffected.
 */
#include "plugin/ClientCoolDown.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using namespace std::chrono_literals;

TEST(ClientCoolDownTest, ATimeOutSkipsThatPortUntilTheCoolDownHasPassed) {
    ClientCoolDown coolDown(10s);
    const ClientCoolDown::Clock::time_point start{100s};
    EXPECT_TRUE(coolDown.mayAsk("/run/a/port", start));
    coolDown.timedOut("/run/a/port", start);
    EXPECT_FALSE(coolDown.mayAsk("/run/a/port", start));
    EXPECT_FALSE(coolDown.mayAsk("/run/a/port", start + 9999ms));
    EXPECT_TRUE(coolDown.mayAsk("/run/b/port", start + 1s)) << "another client is asked at once";
    EXPECT_TRUE(coolDown.mayAsk("/run/a/port", start + 10s)) << "asked again after it";

    // A second time-out starts a fresh cool-down from its own end.
    coolDown.timedOut("/run/a/port", start + 11s);
    // The second time-out was noted at 11s, so the port opens at 11 + 10 = 21s and 20s is still
    // refused.
    EXPECT_FALSE(coolDown.mayAsk("/run/a/port", start + 20s));
    EXPECT_TRUE(coolDown.mayAsk("/run/a/port", start + 21s));
}

}  // namespace
}  // namespace orv
