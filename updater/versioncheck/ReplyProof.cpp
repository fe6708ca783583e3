/*
 * Both sides of a check are bound into one signed text: withNonce() puts the nonce into the
 * address, and check() later rebuilds the text from the bodies and that same nonce. Pass the
 * bodies byte for byte as sent and received, since any reformatting changes the digests.
 */
#include "updater/versioncheck/ReplyProof.h"

#include "updater/services/signature/PackageSignature.h"
#include "updater/services/signature/PackageVerdict.h"

#include <algorithm>

namespace orv {
namespace {

std::string sha256Hex(const std::string& bytes) {
    return PackageVerdict::hex(PackageSignature::sha256(bytes));
}

}  // namespace

std::string ReplyProof::text(const std::string& requestBody, const std::string& replyBody,
                             const std::string& nonce) {
    // Hashing keeps line breaks in the bodies out of the text; the nonce goes in verbatim, so it
    // must hold none.
    return std::string(kHeader) + "\nrequest=" + sha256Hex(requestBody) +
           "\nreply=" + sha256Hex(replyBody) + "\nnonce=" + nonce + "\n";
}

FailureReason::Kind ReplyProof::check(const std::vector<std::string>& proofs,
                                      const std::string& requestBody, const std::string& replyBody,
                                      const std::string& nonce,
                                      const std::vector<std::string>& keys) {
    if (proofs.empty()) {
        return FailureReason::ReplyProofMissing;
    }
    if (proofs.size() > 1 || nonce.empty()) {
        return FailureReason::ReplyProofBad;
    }
    const std::string proofText = text(requestBody, replyBody, nonce);
    // With an empty key list nothing matches, and the result is ReplyProofBad.
    const bool verified = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return PackageSignature::verify(proofText, proofs.front(), key);
    });
    return verified ? FailureReason::None : FailureReason::ReplyProofBad;
}

std::string ReplyProof::withNonce(const std::string& url, const std::string& nonce) {
    // Without a '#' the position becomes the size, as substr() would throw on npos. "/p?a=1#f"
    // becomes "/p?a=1&orvnonce=N#f"; in "/p#a?b" the '?' belongs to the fragment, so the result is
    // "/p?orvnonce=N#a?b".
    const std::size_t fragment = std::min(url.find('#'), url.size());
    const bool hasQuery = url.find('?') < fragment;
    return url.substr(0, fragment) + (hasQuery ? "&" : "?") + kNonceParameter + "=" + nonce +
           url.substr(fragment);
}

}  // namespace orv
