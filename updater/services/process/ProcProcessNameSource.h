#pragma once

#include "updater/services/process/ProcessNameSource.h"

#include <sys/types.h>

#include <optional>

namespace orv {

// Reads the names from <procRoot>/<pid>/comm, the kernel's name field (at most 15 characters).
// With an `owner`, only of the processes whose real and effective user it is (the "Uid:" line of
// <pid>/status): on a shared machine another user's process is none of this user's business, and
// that includes a set-user-ID program of the owner's that another user started.
class ProcProcessNameSource : public ProcessNameSource {
  public:
    explicit ProcProcessNameSource(std::string procRoot = "/proc",
                                   std::optional<uid_t> owner = std::nullopt);
    int processNames(std::vector<std::string>& names) override;

  private:
    std::string procRoot_;
    std::optional<uid_t> owner_;
};

}  // namespace orv
