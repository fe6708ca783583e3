#pragma once

#include <cstdint>

namespace orv {

// Answers questions about the running system by four-character selector. Status 0 is success;
// a status whose low 16 bits are not zero is a failure.
class Gestalt {
  public:
    static constexpr std::uint32_t kSystemMajor = 0x73797331;    // 'sys1'
    static constexpr std::uint32_t kSystemMinor = 0x73797332;    // 'sys2'
    static constexpr std::uint32_t kSystemPatch = 0x73797333;    // 'sys3'
    static constexpr std::uint32_t kSystemVersion = 0x73797376;  // 'sysv', the packed word
    static constexpr std::int32_t kUnknownSelector = -5551;

    virtual ~Gestalt() = default;
    virtual std::int32_t query(std::uint32_t selector, std::int32_t& response) const = 0;

    static bool failed(std::int32_t status) { return (status & 0xFFFF) != 0; }
};

}  // namespace orv
