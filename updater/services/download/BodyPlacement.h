#pragma once

#include "updater/services/failure/FailureReason.h"

#include <cstdint>
#include <string>

namespace orv {

// Where the body of a package download's response goes, given the bytes kept from an earlier
// attempt: after them when the response is the asked-for continuation, at the start of an
// emptied file when it is the whole body, nowhere when it fails the download or when the server
// refuses the range outright (the download then starts once more without one).
class BodyPlacement {
  public:
    enum class Action {
        Append,    // a 206 whose Content-Range starts exactly where the kept bytes end
        Restart,   // any other status below 400: the whole body, from its first byte
        AskWhole,  // 416 to a range: the kept bytes are useless, ask again for the whole body
        Fail,      // `failure` says why
    };

    // What a response says about its body.
    struct Response {
        long status = 0;
        std::int64_t contentLength = -1;  // < 0: not announced
        std::string contentRange;         // the Content-Range header; empty when none
    };

    struct Decision {
        Action action = Action::Fail;
        // Bytes of the package before the body (Append: the kept ones; otherwise 0).
        std::uint64_t offset = 0;
        FailureReason failure;  // Fail: HttpStatus, TooLarge or BadContinuation
        bool dropKept = false;  // the kept bytes can never be continued (BadContinuation)
        bool operator==(const Decision&) const = default;
    };

    // `resumeFrom`: the kept bytes asked to be continued (0: no range asked); `size`: the record's
    // size of the package. A body that would make the package larger than `size` can never pass
    // the verdict: it fails before a byte of it is stored (a continuation is measured by the whole
    // file its Content-Range announces).
    static Decision decide(const Response& response, std::uint64_t resumeFrom, std::uint64_t size);
};

}  // namespace orv
