/*
 * Decides from the status, length and range of a response what happens to its body. decide()
 * applies its tests in a fixed order: refused range, HTTP error, excessive size, whole body and,
 * last, a continuation that has to start at the kept length.
 */
#include "updater/services/download/BodyPlacement.h"

#include <algorithm>
#include <cstdio>

namespace orv {

namespace {

// "bytes FIRST-LAST/TOTAL" whose body starts exactly at `resumeFrom`.
bool continues(const std::string& contentRange, std::uint64_t resumeFrom) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    char slash = 0;
    // All three conversions must succeed: "bytes 500-999/1000" continues 500 kept bytes, while a
    // range without a slash yields only two and is refused.
    return std::sscanf(contentRange.c_str(), "bytes %llu-%llu%c", &first, &last, &slash) == 3 &&
           slash == '/' && first == resumeFrom && last >= first;
}

bool announcesTooMuch(const BodyPlacement::Response& response, std::uint64_t resumeFrom,
                      std::uint64_t size) {
    const std::int64_t length = response.contentLength;
    if (response.status == 206) {
        const std::string& range = response.contentRange;
        const std::size_t slash = range.rfind('/');
        unsigned long long total = 0;
        if (slash != std::string::npos &&
            std::sscanf(range.c_str() + slash, "/%llu", &total) == 1 && total > size) {
            return true;
        }
        // With a size of 1000 and 400 bytes kept, a body of 601 is too long. The min() keeps the
        // subtraction from wrapping when more is kept than the size.
        return length >= 0 && std::uint64_t(length) > size - std::min(size, resumeFrom);
    }
    return length >= 0 && std::uint64_t(length) > size;
}

}  // namespace

BodyPlacement::Decision BodyPlacement::decide(const Response& response, std::uint64_t resumeFrom,
                                              std::uint64_t size) {
    // Has to come before the general test for errors, which would make a 416 final.
    if (response.status == 416 && resumeFrom > 0) {
        return {Action::AskWhole, 0, {}, false};
    }
    if (response.status >= 400) {
        return {Action::Fail, 0, FailureReason::httpStatus(response.status), false};
    }
    if (announcesTooMuch(response, resumeFrom, size)) {
        return {Action::Fail, 0, FailureReason::TooLarge, false};
    }
    if (response.status != 206) {
        return {Action::Restart, 0, {}, false};
    }
    if (!continues(response.contentRange, resumeFrom)) {
        return {Action::Fail, 0, FailureReason::BadContinuation, true};
    }
    return {Action::Append, resumeFrom, {}, false};
}

}  // namespace orv
