#pragma once

#include "updater/services/process/ProcessNameSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// A snapshot of the process table's short command names, asked whether it holds a name.
// Without a snapshot (never refreshed, or the last refresh failed) every name counts as present.
class PelProcessInfo {
  public:
    // Snapshots come from /proc and hold only this user's processes (effective user).
    PelProcessInfo();
    explicit PelProcessInfo(std::shared_ptr<ProcessNameSource> source);

    // Processes in the latest snapshot; -1 while none is held.
    int numberOfProcesses() const { return numberOfProcesses_; }
    void setNumberOfProcesses(int count) { numberOfProcesses_ = count; }

    // Reads the table from the source: 0 and the names with their count, or an errno value,
    // no names and a count of 0.
    int getProcessList(std::vector<std::string>& names, unsigned& count);
    // Replaces the snapshot, or drops it when the table cannot be read.
    void obtainFreshProcessList();
    // Whole-string, case-sensitive lookup; true while no snapshot is held.
    bool findProcessWithName(const std::string& name) const;

    const std::optional<std::vector<std::string>>& processList() const { return processList_; }

  private:
    int numberOfProcesses_ = -1;
    std::optional<std::vector<std::string>> processList_;
    std::shared_ptr<ProcessNameSource> source_;
};

// Takes a fresh snapshot of this user's processes and asks it for `name` (e.g. "OrvBrowser").
// Nothing is cached.
bool isProcessRunning(const std::string& name);

}  // namespace orv
