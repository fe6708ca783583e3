#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

namespace orv::bench {

// Writes a package of `size` bytes: one pseudo-random mebibyte, repeated.
inline void makePackage(const std::filesystem::path& path, std::uint64_t size) {
    std::ofstream file(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < block.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(block.data() + i, &value, 8);
    }
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, block.size()));
        file.write(block.data(), std::streamsize(n));
        left -= n;
    }
}

// Leaves free memory as a run just after another package-sized download finds it: writes a
// package-sized file, deletes it before any write-back and flushes what is dirty. Under a
// hypervisor that takes back a guest's free memory, memory free for a while faults into the host
// at its first touch (here a 1 GiB write costs 1.9 s instead of 0.3 s); without this the cost
// lands on whichever run happens to allocate such memory first. Call it right before the
// measured start: the hypervisor takes freed memory back within seconds.
inline void warmFreeMemory(const std::filesystem::path& scratch, std::uint64_t size) {
    makePackage(scratch, size);
    std::filesystem::remove(scratch);
    ::sync();
}

}  // namespace orv::bench
