#pragma once

#include <cstddef>

namespace orv::test {

// Bytes of heap the process holds right now: live allocations only. Under AddressSanitizer this is
// its allocator's count, which leaves out freed blocks held in quarantine.
std::size_t heapBytesInUse();

// Resident memory of the process in bytes.
std::size_t residentBytes();

}  // namespace orv::test
