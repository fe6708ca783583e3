#pragma once

#include "updater/services/failure/FailureReason.h"

#include <curl/curl.h>

#include <string>

namespace orv {

// The failure reason of a transfer that libcurl ended with `code`.
class CurlFailure {
  public:
    // `redirected`: the transfer had followed a redirect, so an unusable address came from the
    // server rather than from the caller. `message`: libcurl's error buffer; when empty, the
    // code's own text stands in. The reason keeps both.
    static FailureReason reason(CURLcode code, bool redirected, const std::string& message);
    // Of a failure that libcurl's multi interface reported.
    static FailureReason reason(CURLMcode code);
};

}  // namespace orv
