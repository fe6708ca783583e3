#pragma once

#include <cstddef>

namespace orv::test {

// What the process holds at one moment, for soak tests: sample after warm-up, run on, then
// expectNoGrowthSince(sample) with bounds generous enough for allocator noise. Resident memory is
// compared in plain builds only: under AddressSanitizer it also grows with the quarantine and with
// the shadow of every new thread's stack, without any leak.
struct MemoryUse {
    // Live heap allocations in bytes; under AddressSanitizer its allocator's own count, which
    // leaves out freed blocks held in quarantine.
    std::size_t heap = 0;
    std::size_t resident = 0;

    static MemoryUse now();
    void expectNoGrowthSince(const MemoryUse& before, std::size_t heapBound,
                             std::size_t residentBound) const;
};

}  // namespace orv::test
