#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>

namespace orv::test {

// Another local user for tests of what one user may do to another: `nobody`, whose files a test
// can make only as root.
struct SecondUser {
    uid_t uid;
    gid_t gid;
};

inline constexpr const char* kNoSecondUserReason =
    "needs root and the user nobody, to make files of another user";

// The second user, or none when this process is not root.
inline std::optional<SecondUser> secondUser() {
    const passwd* entry = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (entry == nullptr) {
        return std::nullopt;
    }
    return SecondUser{entry->pw_uid, entry->pw_gid};
}

}  // namespace orv::test
