#pragma once

#include "updater/services/ProcessNameSource.h"

namespace orv {

// Reads the names from <procRoot>/<pid>/comm, the kernel's name field (at most 15 characters).
class ProcProcessNameSource : public ProcessNameSource {
  public:
    explicit ProcProcessNameSource(std::string procRoot = "/proc");
    int processNames(std::vector<std::string>& names) override;

  private:
    std::string procRoot_;
};

}  // namespace orv
