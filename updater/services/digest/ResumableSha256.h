#pragma once

#include "updater/services/signature/PackageSignature.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct SHA256state_st;

namespace orv {

// SHA-256 whose state can be taken out at a block boundary and put back later, so that a digest
// interrupted in one process continues in the next without hashing its bytes again.
class ResumableSha256 {
  public:
    static constexpr std::uint64_t kBlockSize = 64;

    struct State {
        std::uint64_t length = 0;              // bytes hashed; a multiple of kBlockSize
        std::array<std::uint32_t, 8> words{};  // the chaining value after them
        bool operator==(const State&) const = default;
    };

    ResumableSha256();
    ~ResumableSha256();
    ResumableSha256(const ResumableSha256&) = delete;
    ResumableSha256& operator=(const ResumableSha256&) = delete;

    // Starts again from nothing.
    void reset();
    // Continues after `state`; false, starting from nothing, when its length is not whole blocks.
    bool restore(const State& state);
    void update(const void* data, std::size_t size);
    // The digest of every byte given; afterwards the object holds no state until reset().
    PackageSignature::Digest final();
    // Bytes given since the last reset() or restore() point, counted from the first byte.
    std::uint64_t length() const;
    // The state after the last whole block given (the bytes of an unfinished block are left
    // out); nothing after final().
    std::optional<State> state() const;

  private:
    std::unique_ptr<SHA256state_st> context_;
    bool finalized_ = false;
};

}  // namespace orv
