/*
 * Turns a failure into text for people to read: text() starts with the fixed phrase for kind_ and
 * appends what detail_ carries. detail_ holds one alternative at a time (an HTTP status, a libcurl
 * or libcurl multi code with its message, or an errno), so the order of the checks does not
 * matter, and a detail that matches none of them leaves the phrase alone.
 */
#include "updater/services/failure/FailureReason.h"

#include <string.h>

namespace orv {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added without a phrase; a value that matches no case ends at "unknown". The literals live
// as long as the program, so the pointer stays valid.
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
            return "connection lost";
        case FailureReason::TransferFailed:
            return "transfer failed";
        case FailureReason::OutOfMemory:
            return "out of memory";
        case FailureReason::TransferSetup:
            return "transfer setup failed";
        case FailureReason::LibcurlInternal:
            return "libcurl internal error";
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
        case FailureReason::MalformedOffer:
            return "malformed offer size";
        case FailureReason::UnsignedOffer:
            return "offer not signed";
        case FailureReason::UnverifiableOffer:
            return "offer not verifiable";
        case FailureReason::BadSignature:
            return "bad offer signature";
        case FailureReason::NoNonce:
            return "no nonce";
        case FailureReason::ReplyProofMissing:
            return "reply proof missing";
        case FailureReason::ReplyProofBad:
            return "reply proof bad";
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

// "EFBIG: File too large"; "errno 4242" for a number the C library does not know.
std::string systemErrorText(int number) {
    // Both are glibc extensions that return constant, untranslated strings, or null for an unknown
    // number; a null must not reach the std::string built below.
    const char* symbol = strerrorname_np(number);
    const char* description = strerrordesc_np(number);
    if (symbol == nullptr || description == nullptr) {
        return "errno " + std::to_string(number);
    }
    return std::string(symbol) + ": " + description;
}

// Leaves out the colon when there is no message: "libcurl 28" rather than "libcurl 28: ".
std::string codeText(const char* space, int code, const std::string& message) {
    std::string text = std::string(space) + " " + std::to_string(code);
    return message.empty() ? text : text + ": " + message;
}

}  // namespace

FailureReason::FailureReason(Kind kind, SystemError cause) : kind_(kind) {
    // An errno of 0 means that no call failed, so detail_ keeps its initial value and the text
    // does not report a system error that never happened.
    if (cause.number != 0) {
        detail_ = cause;
    }
}

std::string FailureReason::text() const {
    const std::string kind = name(kind_);
    // HttpStatus with code 404 gives "HTTP status 404".
    if (const auto* status = std::get_if<Status>(&detail_)) {
        return kind + " " + std::to_string(status->code);
    }
    if (const auto* libcurl = std::get_if<Libcurl>(&detail_)) {
        return kind + " (" + codeText("libcurl", libcurl->code, libcurl->message) + ")";
    }
    // The multi interface numbers its codes separately from the easy one, so the label tells which
    // table a number belongs to.
    if (const auto* multi = std::get_if<LibcurlMulti>(&detail_)) {
        return kind + " (" + codeText("libcurl multi", multi->code, multi->message) + ")";
    }
    // DiskWrite with ENOSPC gives "disk write failed (ENOSPC: No space left on device)".
    if (const auto* error = std::get_if<SystemError>(&detail_)) {
        return kind + " (" + systemErrorText(error->number) + ")";
    }
    return kind;
}

}  // namespace orv
