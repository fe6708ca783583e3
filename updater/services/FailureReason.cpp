/*
 * Turns a failure reason into a short English phrase. The kind selects the wording, and a nonzero
 * detail number is appended with a label that depends on the kind: an HTTP status, an errno value
 * or a libcurl code.
 */
#include "updater/services/FailureReason.h"

namespace orv {

namespace {

// The switch has no default label, so compilers that check enum switches can point out a kind
// added without a phrase. A value outside the listed kinds falls through to "unknown". The results
// are string literals and need no freeing.
const char* name(FailureReason::Kind kind) {
    switch (kind) {
        case FailureReason::None:
            return "none";
        case FailureReason::BadAddress:
            return "bad address";
        case FailureReason::NameNotResolved:
            return "host name not resolved";
        case FailureReason::ConnectionRefused:
            return "connection refused";
        case FailureReason::TimedOut:
            return "timed out";
        case FailureReason::DeadlinePassed:
            return "deadline passed";
        case FailureReason::TooSlow:
            return "too slow";
        case FailureReason::TlsFailure:
            return "TLS failure";
        case FailureReason::RedirectRefused:
            return "redirect refused";
        case FailureReason::TooLarge:
            return "reply too large";
        case FailureReason::ShortBody:
            return "body shorter than announced";
        case FailureReason::ConnectionLost:
            return "connection error";
        case FailureReason::Cancelled:
            return "cancelled";
        case FailureReason::HttpStatus:
            return "HTTP status";
        case FailureReason::NoResponse:
            return "no response";
        case FailureReason::NotUtf8:
            return "reply not UTF-8";
        case FailureReason::MalformedReply:
            return "malformed reply";
        case FailureReason::UnsignedOffer:
            return "offer not signed";
        case FailureReason::UnverifiableOffer:
            return "offer not verifiable";
        case FailureReason::BadSignature:
            return "bad offer signature";
        case FailureReason::NoFolder:
            return "no usable folder";
        case FailureReason::Busy:
            return "another download is running";
        case FailureReason::BadContinuation:
            return "bad continuation";
        case FailureReason::DiskWrite:
            return "disk write failed";
        case FailureReason::DiskRead:
            return "disk read failed";
        case FailureReason::WrongSize:
            return "wrong size";
        case FailureReason::DigestMismatch:
            return "digest mismatch";
        case FailureReason::Rename:
            return "rename failed";
    }
    return "unknown";
}

}  // namespace

std::string FailureReason::text() const {
    std::string text = name(kind_);
    // Zero means there is no number to show, so an HttpStatus reason without a detail reads just
    // "HTTP status".
    if (detail_ == 0) {
        return text;
    }
    switch (kind_) {
        case HttpStatus:
            // The phrase already names the number, so it follows bare: 404 gives "HTTP status
            // 404".
            return text + " " + std::to_string(detail_);
        case DiskWrite:
            // A detail of 28 gives "disk write failed (errno 28)"; the same number under TimedOut
            // reads "timed out (libcurl 28)".
            return text + " (errno " + std::to_string(detail_) + ")";
        default:
            // Any kind without its own case has its detail labelled as a libcurl code, so a new
            // kind that carries another sort of number needs a case above.
            return text + " (libcurl " + std::to_string(detail_) + ")";
    }
}

}  // namespace orv
