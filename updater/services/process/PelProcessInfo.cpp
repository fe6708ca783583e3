/*
 * Keeps the names from one read of a process source and answers lookups from that copy, so an
 * answer is as old as the last refresh. A refresh sets the list and the count together, whether it
 * succeeds or fails.
 */
#include "updater/services/process/PelProcessInfo.h"

#include "updater/services/process/ProcProcessNameSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orv {

PelProcessInfo::PelProcessInfo()
    : PelProcessInfo(std::make_shared<ProcProcessNameSource>("/proc", ::geteuid())) {}

PelProcessInfo::PelProcessInfo(std::shared_ptr<ProcessNameSource> source)
    : source_(std::move(source)) {}

int PelProcessInfo::getProcessList(std::vector<std::string>& names, unsigned& count) {
    count = 0;
    names.clear();
    // A null source takes the same error path as a failed read, with EINVAL as its code.
    const int error = source_ ? source_->processNames(names) : EINVAL;
    if (error != 0) {
        names.clear();
        return error;
    }
    count = unsigned(names.size());
    return 0;
}

void PelProcessInfo::obtainFreshProcessList() {
    std::vector<std::string> names;
    unsigned count = 0;
    if (getProcessList(names, count) != 0) {
        setNumberOfProcesses(-1);
        processList_.reset();
        return;
    }
    processList_ = std::move(names);
    setNumberOfProcesses(int(count));
}

bool PelProcessInfo::findProcessWithName(const std::string& name) const {
    if (!processList_) {
        return true;
    }
    return std::find(processList_->begin(), processList_->end(), name) != processList_->end();
}

// `name` should have at most 15 characters: the kernel cuts the names compared here to that
// length.
bool isProcessRunning(const std::string& name) {
    PelProcessInfo info;
    info.obtainFreshProcessList();
    return info.findProcessWithName(name);
}

}  // namespace orv
