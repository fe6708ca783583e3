/*
 * Measures the heap and resident memory of the running process and checks that growth between two
 * samples stays below given bounds. Under AddressSanitizer the heap figure comes from its
 * allocator, and resident growth is printed but not checked.
 */
#include "tests/support/MemoryUse.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
constexpr bool kAddressSanitizer = true;

// Freed blocks wait in a quarantine before reuse; a small one keeps the runs short of memory.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace orv::test {
namespace {

std::size_t heapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks; without it
    // their growth would go unseen.
    return info.uordblks + info.hblkhd;
#endif
}

std::size_t residentBytes() {
    std::size_t pages = 0;
    std::size_t resident = 0;
    // The first two fields are total and resident size in pages; the first is read only to reach
    // the second.
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace

MemoryUse MemoryUse::now() {
    return {heapBytesInUse(), residentBytes()};
}

void MemoryUse::expectNoGrowthSince(const MemoryUse& before, std::size_t heapBound,
                                    std::size_t residentBound) const {
    // The sizes are unsigned, so shrinking must count as 0: 4 - 10 would wrap to a huge growth.
    const auto growth = [](std::size_t from, std::size_t to) { return to > from ? to - from : 0; };
    const std::size_t heapGrowth = growth(before.heap, heap);
    const std::size_t residentGrowth = growth(before.resident, resident);
    std::printf("growth since warm-up: heap %zu bytes, resident %zu bytes\n", heapGrowth,
                residentGrowth);
    EXPECT_LT(heapGrowth, heapBound);
    if (!kAddressSanitizer) {
        EXPECT_LT(residentGrowth, residentBound);
    }
}

}  // namespace orv::test
