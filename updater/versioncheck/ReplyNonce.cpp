/*
 * Random bytes are drawn from the kernel and spelled in an alphabet that needs no escaping in a
 * URL query. draw() fills the whole array before encode() sees it, so a partly filled nonce is not
 * returned.
 */
#include "updater/versioncheck/ReplyNonce.h"

#include <sys/random.h>

#include <cerrno>

namespace orv {

std::string ReplyNonce::encode(const Bytes& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    unsigned bits = 0;
    int count = 0;
    for (const unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += kAlphabet[(bits >> count) & 0x3F];
        }
    }
    // 256 bits make 42 characters and leave 4 bits, which are padded with two zero bits for the
    // 43rd.
    if (count > 0) {
        text += kAlphabet[(bits << (6 - count)) & 0x3F];
    }
    return text;
}

std::optional<std::string> ReplyNonce::draw() {
    Bytes bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal; both cases
        // continue the loop with what is still needed.
        if (got > 0) {
            filled += std::size_t(got);
        } else if (got == 0 || errno != EINTR) {
            return std::nullopt;
        }
    }
    return encode(bytes);
}

}  // namespace orv
