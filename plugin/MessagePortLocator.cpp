/*
 * Puts a memory in front of the path lookup, so that the folder under tmp_ need not be searched
 * for at each request.
 */
#include "plugin/MessagePortLocator.h"

#include <utility>

#include "plugin/MessagePortPath.h"

namespace orv {

MessagePortLocator::MessagePortLocator(std::string tmp) : tmp_(std::move(tmp)) {}

std::string MessagePortLocator::socketPath(const char* xdgRuntimeDir, uid_t uid) {
    const std::string runtime = MessagePortPath::runtimeFolder(xdgRuntimeDir, uid);
    if (!runtime.empty()) {
        return MessagePortPath::socketIn(runtime);
    }
    // A failed scan leaves folder_ empty, so the next call scans again. A different uid also
    // forces a scan, since the folder belongs to one user.
    if (folder_.empty() || uid != uid_ || !MessagePortPath::isPrivateFolder(folder_, uid)) {
        uid_ = uid;
        folder_ = MessagePortPath::fallbackFolder(uid, tmp_);
    }
    return folder_.empty() ? std::string() : MessagePortPath::socketIn(folder_);
}

void MessagePortLocator::forget() {
    folder_.clear();
}

}  // namespace orv
