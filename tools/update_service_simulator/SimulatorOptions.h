#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::sim {

// Command-line settings of the update-service simulator (see README.md).
struct SimulatorOptions {
    int port = 0;
    std::string portFile;

    // The check reply: a file sent as it stands, or a reply built from the fields below.
    std::string replyFile;
    std::optional<std::int64_t> flags;
    std::optional<std::string> newVersion;
    std::optional<std::string> downloadUrl;
    std::optional<std::string> desp;
    std::optional<std::int64_t> size;
    std::optional<std::string> hash;
    std::optional<std::string> file;
    std::optional<std::int64_t> errCode;
    std::optional<std::string> sign;  // "Sign" as given
    std::string signingKey;           // private key file: "Sign" signs the reply's offer
    // Misbehaviour of the signature: one made over another version or file name than the reply
    // gives (mix-and-match), or one whose bytes are altered.
    std::optional<std::string> signedVersion;
    std::optional<std::string> signedFile;
    bool signWrongly = false;
    std::string saveReply;  // writes the check reply to this file, to be replayed later

    // The reply proof (updater/versioncheck/ReplyProof.h): a private key file signs it, over the
    // request, the reply and the nonce in the address; or it misbehaves on purpose.
    enum class ReplyProofMode {
        Fresh,
        None,       // no X-Orv-Proof header
        Stale,      // over the nonce of the check before (the first: another nonce)
        OtherBody,  // over another reply body than the one sent
    };
    std::string replyKey;
    ReplyProofMode replyProof = ReplyProofMode::Fresh;

    std::string package;
    std::string packageDir;

    // Misbehaviour of the check.
    int checkStatus = 200;
    std::string checkBodyFile;
    double checkStallSeconds = 0;
    int checkDripMs = 0;  // sends the check reply one byte at a time, this far apart
    std::string redirect;

    std::string record;

    // Parses argv[1..]. Returns nothing and sets `error` on an unknown option or a bad value.
    static std::optional<SimulatorOptions> parse(const std::vector<std::string>& args,
                                                 std::string& error);
    static const char* usage();
};

}  // namespace orv::sim
