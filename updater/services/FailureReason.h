#pragma once

#include <string>

namespace orv {

// Why a version check or a package download failed. The window shows one failure state whatever
// the reason; the reason goes to the diagnostics log only. `detail` is the HTTP status, libcurl's
// error code or errno, 0 when the kind says it all.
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
        ConnectionLost,     // any other transfer error (detail: libcurl's code)
        Cancelled,          // the operation was cancelled
        // The reply.
        HttpStatus,      // an error status, or for the check any status but 200
        NoResponse,      // the transfer ended without a response
        NotUtf8,         // the reply body is not UTF-8
        MalformedReply,  // the reply body is not a JSON object
        // The offer, with signing keys.
        UnsignedOffer,      // an offer without a "Sign"
        UnverifiableOffer,  // a value holds a control byte, or the digest is not 64 hex digits
        BadSignature,       // the offer's signature verifies with none of the keys
        // The package.
        NoFolder,         // the download or cache folder cannot be used
        Busy,             // another download is using the cache folder
        BadContinuation,  // a partial answer that does not continue the kept bytes
        DiskWrite,        // the partial file could not be written (detail: errno)
        DiskRead,         // the partial file could not be read back for its digest
        WrongSize,        // the package's size is not the announced one
        DigestMismatch,   // its SHA-256 digest is not the announced one
        Rename,           // it could not be moved into the download folder
    };

    FailureReason() = default;
    FailureReason(Kind kind, long detail = 0) : kind_(kind), detail_(detail) {}

    Kind kind() const { return kind_; }
    long detail() const { return detail_; }
    explicit operator bool() const { return kind_ != None; }
    bool operator==(const FailureReason&) const = default;

    // "HTTP status 404", "connection error (libcurl 56)", "digest mismatch".
    std::string text() const;

  private:
    Kind kind_ = None;
    long detail_ = 0;
};

}  // namespace orv
