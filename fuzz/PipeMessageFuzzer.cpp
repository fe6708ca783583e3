// The bytes a writer puts into the update pipe: the message is the bytes up to the first NUL of
// one read of at most 1024 bytes, as UTF-8 text (a leading byte-order mark dropped), or no text
// when they are not UTF-8.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ReferenceUtf8.h"
#include "updater/services/pipe/ReadPipeOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orv::ReadPipeOperation;
    char buffer[ReadPipeOperation::kBufferSize] = {};
    const std::size_t read = std::min(size, sizeof buffer);
    if (read > 0) {
        std::memcpy(buffer, data, read);
    }
    const QString message = ReadPipeOperation::messageFromBytes(buffer, read);

    std::string_view bytes(buffer, ::strnlen(buffer, read));
    if (!orv::fuzz::isUtf8(bytes)) {
        ORV_FUZZ_CHECK(message.isNull());
        return 0;
    }
    ORV_FUZZ_CHECK(!message.isNull());
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        bytes.remove_prefix(3);
    }
    const QByteArray encoded = message.toUtf8();
    ORV_FUZZ_CHECK(std::string_view(encoded.constData(), std::size_t(encoded.size())) == bytes);
    return 0;
}
