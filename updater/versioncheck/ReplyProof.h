#pragma once

#include "updater/services/failure/FailureReason.h"

#include <string>
#include <vector>

namespace orv {

// The proof that a reply answers this very check: the service signs, with an online reply key,
// the request body, the reply body as received and the nonce the check sent in the address. The
// header X-Orv-Proof carries the base64 Ed25519 signature of this text, each line ending in LF:
//   orv-reply-proof-v1
//   request=<SHA-256 of the request body, lower-case hexadecimal>
//   reply=<SHA-256 of the reply body, lower-case hexadecimal>
//   nonce=<the nonce as sent>
// Pure functions.
class ReplyProof {
  public:
    static constexpr const char* kHeader = "orv-reply-proof-v1";
    static constexpr const char* kProofHeader = "X-Orv-Proof";
    static constexpr const char* kNonceParameter = "orvnonce";

    static std::string text(const std::string& requestBody, const std::string& replyBody,
                            const std::string& nonce);

    // `proofs` are the reply's X-Orv-Proof values. None when exactly one is given and it verifies
    // under any one of `keys`; ReplyProofMissing without one; ReplyProofBad otherwise (several,
    // malformed, over another text or by another key).
    static FailureReason::Kind check(const std::vector<std::string>& proofs,
                                     const std::string& requestBody, const std::string& replyBody,
                                     const std::string& nonce,
                                     const std::vector<std::string>& keys);

    // `url` with "orvnonce=<nonce>" appended to its query, before a fragment.
    static std::string withNonce(const std::string& url, const std::string& nonce);
};

}  // namespace orv
