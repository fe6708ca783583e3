#pragma once

#include <cstdlib>

namespace orv::test {

// Why a test that uses fixed paths under /tmp is skipped when /tmp is the machine's.
inline constexpr const char* kSharedTmpReason =
    "/tmp is the machine's (a private one needs root and mount namespaces): what this test puts "
    "at fixed paths there could meet programs of this machine's users, or theirs this test";

// Whether the test runs with the machine's /tmp; tests/support/private_tmp.sh says so.
inline bool sharedTmp() {
    return std::getenv("ORV_TEST_SHARED_TMP") != nullptr;
}

}  // namespace orv::test
