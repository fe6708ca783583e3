#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace orv {

// Where the messaging client's port lives: a Unix-domain socket named after the port, in the
// user's runtime folder, or, when there is none, in a private folder of the user under /tmp.
//
// A runtime folder counts only when it is an absolute path to a folder of the user that nobody
// else can write. The folders under /tmp are named kFallbackPrefix<uid>.<random>; one counts
// only when it is a real folder of the user with no access for group or others (0700), and the
// first such name in byte order is the one both sides use. Another user can make folders of
// that name too, but never one that counts: nobody can keep the user's port from them. The scan
// for them is bounded: past kMaxCandidates names of the prefix, or kScanTime, it gives up and
// finds none, so that a /tmp flooded with such names costs a lookup little time.
class MessagePortPath {
  public:
    static constexpr const char* kPortName = "OrvLoginCheckPluginMessagePort";
    static constexpr const char* kFallbackPrefix = "OrvLoginCheck-";
    static constexpr size_t kMaxCandidates = 1000;
    static constexpr std::chrono::milliseconds kScanTime{250};

    // The client's side: the socket path, or empty when the port cannot exist (no runtime folder
    // and no private folder under `tmp`). xdgRuntimeDir may be null.
    static std::string forEnvironment(const char* xdgRuntimeDir, uid_t uid,
                                      const std::string& tmp = "/tmp");
    // The server's side: the same, making the private folder under `tmp` when there is none.
    static std::string prepare(const char* xdgRuntimeDir, uid_t uid,
                               const std::string& tmp = "/tmp");

    // Both for this process's environment and effective user id.
    static std::string current();
    static std::string prepareCurrent();

    // The parts of the lookup: the runtime folder when it counts, else empty; the private
    // folder under `tmp`, else empty; whether a folder is one of the user's that nobody else
    // may enter (0700, not a link); the socket in a folder.
    static std::string runtimeFolder(const char* xdgRuntimeDir, uid_t uid);
    static std::string fallbackFolder(uid_t uid, const std::string& tmp);
    static bool isPrivateFolder(const std::string& path, uid_t uid);
    static std::string socketIn(std::string folder);
};

}  // namespace orv
