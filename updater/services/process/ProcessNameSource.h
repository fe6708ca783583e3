#pragma once

#include <string>
#include <vector>

namespace orv {

// Where a process-table snapshot comes from: the short command name of every process.
class ProcessNameSource {
  public:
    virtual ~ProcessNameSource() = default;
    // Fills `names` (in table order, one entry per process) and returns 0, or returns an errno
    // value and leaves `names` empty.
    virtual int processNames(std::vector<std::string>& names) = 0;
};

}  // namespace orv
