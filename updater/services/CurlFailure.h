#pragma once

#include "updater/services/FailureReason.h"

#include <curl/curl.h>

namespace orv {

// The failure reason of a transfer that libcurl ended with `code`.
class CurlFailure {
  public:
    // `redirected`: the transfer had followed a redirect, so an unusable address came from the
    // server rather than from the caller.
    static FailureReason reason(CURLcode code, bool redirected);
};

}  // namespace orv
