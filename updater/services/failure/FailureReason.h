#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orv {

// Why a version check or a package download failed. The window shows one failure state whatever
// the reason; the reason goes to the diagnostics log only. Besides its kind it keeps the cause
// where there is one, typed by where it came from: the response's status, libcurl's code with
// libcurl's own message, or the errno of the system call that failed.
class FailureReason {
  public:
    enum Kind {
        None = 0,
        // The transfer.
        BadAddress,         // not an http or https address, or not an address at all
        NameNotResolved,    // the host name has no address
        ConnectionRefused,  // nothing accepts connections there
        TimedOut,           // nothing moved within the idle time-out
        DeadlinePassed,     // the transfer did not end within its overall deadline
        TooSlow,            // the body came in below the lowest acceptable speed
        TlsFailure,         // the TLS handshake failed or the certificate does not verify
        RedirectRefused,    // a redirect to another scheme (or from https to http), or too many
        TooLarge,           // the reply is larger than allowed
        ShortBody,          // the connection ended before the announced length
        ConnectionLost,     // sending or receiving failed on an open connection
        TransferFailed,     // any other error libcurl ended the transfer with
        OutOfMemory,        // memory ran out while setting up or running the transfer
        TransferSetup,      // libcurl could not be initialised or did not take the transfer
        LibcurlInternal,    // libcurl's multi interface did not take or run the transfer
        Cancelled,          // the operation was cancelled
        // The reply.
        HttpStatus,      // an error status, or for the check any status but 200
        NoResponse,      // the transfer ended without a response
        NotUtf8,         // the reply body is not UTF-8
        MalformedReply,  // the reply body is not a JSON object
        MalformedOffer,  // an offer whose "Size" is not a whole number from 0 to 2^63 - 1
        // The offer, with signing keys.
        UnsignedOffer,      // an offer without a "Sign"
        UnverifiableOffer,  // a value holds a control byte, or the digest is not 64 hex digits
        BadSignature,       // the offer's signature verifies with none of the keys
        // The reply's proof of freshness, with reply keys.
        NoNonce,            // no random nonce could be drawn for the check
        ReplyProofMissing,  // a reply without an X-Orv-Proof header
        ReplyProofBad,      // a proof that is malformed, repeated or verifies with none of the keys
        // The package.
        NoFolder,         // the download or cache folder cannot be used
        Busy,             // another download is using the cache folder
        BadContinuation,  // a partial answer that does not continue the kept bytes
        DiskWrite,        // the partial file could not be opened, written or closed
        DiskRead,         // the partial file could not be read back for its digest
        WrongSize,        // the package's size is not the announced one
        DigestMismatch,   // its SHA-256 digest is not the announced one
        Rename,           // it could not be moved into the download folder
    };

    // The status line of the response.
    struct Status {
        long code = 0;
        bool operator==(const Status&) const = default;
    };
    // A CURLcode that ended the transfer, with libcurl's message about it.
    struct Libcurl {
        int code = 0;
        std::string message;
        bool operator==(const Libcurl&) const = default;
    };
    // A CURLMcode from libcurl's multi interface, with its text.
    struct LibcurlMulti {
        int code = 0;
        std::string message;
        bool operator==(const LibcurlMulti&) const = default;
    };
    // The errno of the system call that failed.
    struct SystemError {
        int number = 0;
        bool operator==(const SystemError&) const = default;
    };
    using Detail = std::variant<std::monostate, Status, Libcurl, LibcurlMulti, SystemError>;

    FailureReason() = default;
    // Implicit: a kind that says it all stands for its reason.
    FailureReason(Kind kind) : kind_(kind) {}
    FailureReason(Kind kind, Libcurl cause) : kind_(kind), detail_(std::move(cause)) {}
    FailureReason(Kind kind, LibcurlMulti cause) : kind_(kind), detail_(std::move(cause)) {}
    // Without detail when `cause` holds no errno.
    FailureReason(Kind kind, SystemError cause);
    static FailureReason httpStatus(long status) {
        return FailureReason(HttpStatus, Status{status});
    }

    Kind kind() const { return kind_; }
    const Detail& detail() const { return detail_; }
    explicit operator bool() const { return kind_ != None; }
    bool operator==(const FailureReason&) const = default;

    // "HTTP status 404", "connection lost (libcurl 56: Recv failure: Connection reset by peer)",
    // "disk write failed (ENOSPC: No space left on device)", "digest mismatch".
    std::string text() const;

  private:
    FailureReason(Kind kind, Status status) : kind_(kind), detail_(status) {}

    Kind kind_ = None;
    Detail detail_;
};

}  // namespace orv
