#pragma once

#include "updater/versioncheck/Gestalt.h"

#include <string>

namespace orv {

// Gestalt answered from the kernel release of uname(2): 'sys1', 'sys2' and 'sys3' are its first
// three decimal numbers ("6.1.0-18-amd64" gives 6, 1, 0); a missing or non-numeric part fails that
// selector. 'sysv' and every other selector fail.
class UnameGestalt : public Gestalt {
  public:
    UnameGestalt();
    explicit UnameGestalt(std::string release) : release_(std::move(release)) {}

    std::int32_t query(std::uint32_t selector, std::int32_t& response) const override;

  private:
    std::string release_;
};

}  // namespace orv
