// Ten thousand scriptable calls in one host process, most of them asking the messaging client:
// after warm-up they hold no more memory, the host gets back everything it lent, and the leak
// check at exit (sanitizer builds) finds nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/PluginHarness.h"
#include "tests/plugin/SimulatorProcess.h"
#include "tests/plugin/TemporaryRuntimeDir.h"
#include "tests/support/MemoryUse.h"

namespace orv {
namespace {

struct Method {
    const char* name;
    bool asksTheClient;
};
const Method kMethods[] = {
    {"InitPVANoST", false},   {"InitPVA", false},     {"GetPVACount", true}, {"GetUin", true},
    {"GetAccountName", true}, {"GetFaceIndex", true}, {"GetNickname", true}, {"GetGender", true},
    {"GetUinFlag", false},    {"GetGTKey", true},     {"GetST", true},       {"GetKeyIndex", false},
};

TEST(PluginSoak, TenThousandCallsHoldNoMoreMemoryAfterWarmUp) {
    if (PluginHarness::allowedPage().empty()) {
        GTEST_SKIP() << "no allowed origin configured";
    }
    TemporaryRuntimeDir dir;
    SimulatorProcess simulator({"--value", "102=5", "--value", "103=123456789", "--value", "105=12",
                                "--value", "106=Nick Name", "--value", "107=2", "--value",
                                "108=gt-key", "--value", "109=web-st"});
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    NpapiTestHost::Options options;
    options.pageUrl = PluginHarness::allowedPage();
    PluginHarness plugin(options);
    ASSERT_EQ(plugin.error(), "");

    std::size_t calls = 0;
    std::size_t requests = 0;
    int voids = 0;
    const auto call = [&](int count) {
        for (int i = 0; i < count; ++i, ++calls) {
            const Method& method = kMethods[calls % std::size(kMethods)];
            requests += method.asksTheClient ? 1 : 0;
            voids += plugin.host().invoke(plugin.object(), method.name).type == NPVariantType_Void;
        }
    };
    call(1000);
    const auto afterWarmUp = test::MemoryUse::now();
    call(9000);

    EXPECT_EQ(voids, 0) << "every method answers an allowed page";
    EXPECT_EQ(plugin.host().liveAllocations(), 0u) << "host memory was not given back";
    // The heap bound also covers the test host's log of the questions it was asked (4 bytes per
    // origin check).
    test::MemoryUse::now().expectNoGrowthSince(afterWarmUp, 256u * 1024, 8u * 1024 * 1024);
    EXPECT_EQ(simulator.stop().size(), requests) << "one request per client-data call";
}

}  // namespace
}  // namespace orv
