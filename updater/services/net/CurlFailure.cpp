/*
 * Translates libcurl's easy and multi result codes into failure reasons that keep the code and a
 * text beside the kind. Success gives an empty reason, which tests false, so callers can use the
 * result directly as their check for failure.
 */
#include "updater/services/net/CurlFailure.h"

namespace orv {

namespace {

FailureReason::Kind kind(CURLcode code, bool redirected) {
    switch (code) {
        case CURLE_OK:
            return FailureReason::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            // The same code has two meanings: with no redirect followed the request's own address
            // was unusable, after one the server's was.
            return redirected ? FailureReason::RedirectRefused : FailureReason::BadAddress;
        case CURLE_TOO_MANY_REDIRECTS:
            return FailureReason::RedirectRefused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FailureReason::NameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return FailureReason::ConnectionRefused;
        case CURLE_OPERATION_TIMEDOUT:
            // HttpTransfer::run() turns this into TooSlow when a speed limit is set and a response
            // has already begun.
            return FailureReason::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return FailureReason::TlsFailure;
        case CURLE_FILESIZE_EXCEEDED:
            return FailureReason::TooLarge;
        case CURLE_PARTIAL_FILE:
            return FailureReason::ShortBody;
        case CURLE_GOT_NOTHING:
            return FailureReason::NoResponse;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return FailureReason::ConnectionLost;
        case CURLE_OUT_OF_MEMORY:
            return FailureReason::OutOfMemory;
        case CURLE_FAILED_INIT:
            return FailureReason::TransferSetup;
        default:
            // Includes CURLE_WRITE_ERROR, which libcurl reports when a header or body callback
            // takes fewer bytes than it was given.
            return FailureReason::TransferFailed;
    }
}

}  // namespace

FailureReason CurlFailure::reason(CURLcode code, bool redirected, const std::string& message) {
    if (code == CURLE_OK) {
        return {};
    }
    // Any code but CURLE_OK gets a Libcurl detail, and HttpTransfer::run() relies on that when it
    // reads the detail back.
    return {kind(code, redirected),
            FailureReason::Libcurl{code, message.empty() ? curl_easy_strerror(code) : message}};
}

FailureReason CurlFailure::reason(CURLMcode code) {
    if (code == CURLM_OK) {
        return {};
    }
    return {
        code == CURLM_OUT_OF_MEMORY ? FailureReason::OutOfMemory : FailureReason::LibcurlInternal,
        FailureReason::LibcurlMulti{code, curl_multi_strerror(code)}};
}

}  // namespace orv
