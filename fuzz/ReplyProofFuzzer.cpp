// The reply's X-Orv-Proof header values (one per line of the input) over a fixed exchange: no
// input forges a proof, and the verdict depends only on how many values there are.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "updater/versioncheck/ReplyProof.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> proofs;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        proofs.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const auto verdict = orv::ReplyProof::check(proofs, "{}", "{}", std::string(43, 'A'),
                                                {"oXMEtxBUcRm1bmresOKth/gdiGQV0aaFUGjy/65lZN0="});
    ORV_FUZZ_CHECK(verdict == (proofs.empty() ? orv::FailureReason::ReplyProofMissing
                                              : orv::FailureReason::ReplyProofBad));
    return 0;
}
