#include "updater/shell/NetworkModule.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <QLoggingCategory>

#include <climits>
#include <mutex>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(moduleLog, "orv.module", QtWarningMsg)

// The folder of the running executable, as the kernel names it; empty when unknown, and for a
// program started with privileges its caller does not have.
std::string executableFolder() {
    if (::getauxval(AT_SECURE) != 0) {
        return {};
    }
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return {};
    }
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(0, file.rfind('/'));
}

const NetworkOperations* load() {
    const std::string folder = executableFolder();
    if (folder.empty()) {
        qCCritical(moduleLog) << "network module: the executable's folder is not known";
        return nullptr;
    }
    for (const std::string& path : NetworkModule::candidates(folder)) {
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        // Never unloaded: reports the module queues run its code after any owner is gone.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) {
            qCCritical(moduleLog) << "network module:" << ::dlerror();
            return nullptr;
        }
        using Entry = const NetworkOperations* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, ORV_NETWORK_ENTRY_NAME));
        if (entry == nullptr) {
            qCCritical(moduleLog) << "network module: no entry point in" << path.c_str();
            return nullptr;
        }
        return entry();
    }
    qCCritical(moduleLog) << "network module: not found beside" << folder.c_str();
    return nullptr;
}

}  // namespace

const NetworkOperations* NetworkModule::operations() {
    // A failed load is tried again by the next operation (the module may be back by then).
    static std::mutex mutex;
    static const NetworkOperations* operations = nullptr;
    std::lock_guard lock(mutex);
    if (operations == nullptr) {
        operations = load();
    }
    return operations;
}

std::vector<std::string> NetworkModule::candidates(const std::string& executableFolder) {
    return {executableFolder + "/" ORV_NETWORK_MODULE_FILE,
            executableFolder + "/" ORV_NETWORK_MODULE_FROM_EXECUTABLE "/" ORV_NETWORK_MODULE_FILE};
}

}  // namespace orv
