/*
 * Packs the state of an interrupted SHA-256 and the stamp of the file it covers into a fixed-size
 * string, and unpacks it only when both still fit. encode() and decode() pass the same fields in
 * the same order through put() and get(), so a change to one needs the same change in the other
 * and in kBodySize. The trailing checksum catches damaged bytes, and the comparison of stamps
 * catches a file that has changed.
 */
#include "updater/services/digest/DigestCheckpoint.h"

#include "updater/services/signature/PackageSignature.h"

#include <openssl/evp.h>

#include <cstring>

namespace orv {

namespace {

// Layout: the magic, the file's stamp (five 64-bit fields), the length hashed (64-bit), the eight
// 32-bit words of the chaining value, all little-endian; then the SHA-256 of everything before.
constexpr char kMagic[8] = {'O', 'R', 'V', 'S', 'H', 'A', '1', '\n'};
// The body takes 8 + 48 + 32 = 88 bytes, which makes a whole checkpoint 120 bytes long.
constexpr std::size_t kBodySize = sizeof kMagic + 6 * 8 + 8 * 4;
constexpr std::size_t kSize = kBodySize + 32;

void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(char((value >> (8 * i)) & 0xFF));
    }
}

// Moves `at` past the bytes it reads and checks no bounds; decode() has compared the size with
// kSize before the first call.
std::uint64_t get(const std::string& in, std::size_t& at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Without the step through unsigned char, a negative char such as 0xFF would be
        // sign-extended and set all the higher bits.
        value |= std::uint64_t(static_cast<unsigned char>(in[at++])) << (8 * i);
    }
    return value;
}

PackageSignature::Digest checksum(const std::string& bytes, std::size_t size) {
    PackageSignature::Digest digest{};
    EVP_Digest(bytes.data(), size, digest.data(), nullptr, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace

std::string DigestCheckpoint::encode(const FileStamp& file, const ResumableSha256::State& state) {
    std::string out(kMagic, sizeof kMagic);
    for (const std::uint64_t field :
         {file.device, file.inode, file.size, std::uint64_t(file.modifiedSeconds),
          std::uint64_t(file.modifiedNanoseconds), state.length}) {
        put(out, field, 8);
    }
    for (const std::uint32_t word : state.words) {
        put(out, word, 4);
    }
    const PackageSignature::Digest sum = checksum(out, out.size());
    out.append(reinterpret_cast<const char*>(sum.data()), sum.size());
    return out;
}

std::optional<ResumableSha256::State> DigestCheckpoint::decode(const std::string& bytes,
                                                               const FileStamp& current) {
    if (bytes.size() != kSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    const PackageSignature::Digest sum = checksum(bytes, kBodySize);
    if (std::memcmp(bytes.data() + kBodySize, sum.data(), sum.size()) != 0) {
        return std::nullopt;
    }
    std::size_t at = sizeof kMagic;
    FileStamp file;
    file.device = get(bytes, at, 8);
    file.inode = get(bytes, at, 8);
    file.size = get(bytes, at, 8);
    file.modifiedSeconds = std::int64_t(get(bytes, at, 8));
    file.modifiedNanoseconds = std::int64_t(get(bytes, at, 8));
    ResumableSha256::State state;
    state.length = get(bytes, at, 8);
    for (std::uint32_t& word : state.words) {
        word = std::uint32_t(get(bytes, at, 4));
    }
    // An intact checksum does not make the state usable: for a file of 100 bytes, a length of 128
    // goes past its end and one of 100 is no multiple of 64.
    if (file != current || state.length > file.size ||
        state.length % ResumableSha256::kBlockSize != 0) {
        return std::nullopt;
    }
    return state;
}

}  // namespace orv
