/*
 * Checks as one table how a response to a download request is judged. Each row pairs the number of
 * bytes already kept with a status, an announced length and a range text, and names the action,
 * offset and failure expected for them. The decision needs no file or connection, so a further
 * rule can be tested by adding a row.
 */
#include "updater/services/download/BodyPlacement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orv {
namespace {

using Action = BodyPlacement::Action;

// A package of 1000 bytes; the kept bytes and what the response says vary.
TEST(BodyPlacement, DecidesWhereTheBodyGoes) {
    constexpr std::uint64_t kSize = 1000;
    struct Case {
        const char* what;
        std::uint64_t resumeFrom;
        // The response's length is -1 when none is announced, and its range text is empty when
        // there is none.
        BodyPlacement::Response response;
        BodyPlacement::Decision expected;
    };
    const FailureReason none;
    // With 400 bytes kept, a rest of 600 ends at exactly 1000 and is appended at 400, while a rest
    // of 601 would reach 1001 and is too large. Order matters where two faults meet: "bytes
    // 500-1100/1101" also starts at the wrong place, yet TooLarge wins, and a 500 reply of 5000
    // bytes is reported by its status, not its size. A 416 leads to asking for the whole file only
    // if kept bytes made the request a partial one.
    const Case cases[] = {
        {"whole body", 0, {200, 1000, ""}, {Action::Restart, 0, none, false}},
        {"whole body, length unknown", 0, {200, -1, ""}, {Action::Restart, 0, none, false}},
        {"whole body instead of the rest", 400, {200, 1000, ""}, {Action::Restart, 0, none, false}},
        {"other success status", 400, {203, 1000, ""}, {Action::Restart, 0, none, false}},
        {"the asked-for rest",
         400,
         {206, 600, "bytes 400-999/1000"},
         {Action::Append, 400, none, false}},
        {"the rest, total unknown",
         400,
         {206, 600, "bytes 400-999/*"},
         {Action::Append, 400, none, false}},
        {"a range from the start",
         0,
         {206, 1000, "bytes 0-999/1000"},
         {Action::Append, 0, none, false}},
        {"a range elsewhere",
         400,
         {206, 500, "bytes 500-999/1000"},
         {Action::Fail, 0, FailureReason::BadContinuation, true}},
        {"a range ending before it starts",
         400,
         {206, 0, "bytes 400-300/1000"},
         {Action::Fail, 0, FailureReason::BadContinuation, true}},
        {"a range without its total",
         400,
         {206, 600, "bytes 400-999"},
         {Action::Fail, 0, FailureReason::BadContinuation, true}},
        {"206 without a range",
         400,
         {206, 600, ""},
         {Action::Fail, 0, FailureReason::BadContinuation, true}},
        {"range refused", 400, {416, 0, ""}, {Action::AskWhole, 0, none, false}},
        {"416 to no range",
         0,
         {416, 0, ""},
         {Action::Fail, 0, FailureReason::httpStatus(416), false}},
        {"not found", 400, {404, 10, ""}, {Action::Fail, 0, FailureReason::httpStatus(404), false}},
        {"server error",
         0,
         {500, 5000, ""},
         {Action::Fail, 0, FailureReason::httpStatus(500), false}},
        {"announces more than the record",
         0,
         {200, 1001, ""},
         {Action::Fail, 0, FailureReason::TooLarge, false}},
        {"a rest longer than what is missing",
         400,
         {206, 601, "bytes 400-1000/1001"},
         {Action::Fail, 0, FailureReason::TooLarge, false}},
        {"a rest of a larger file",
         400,
         {206, -1, "bytes 400-999/2000"},
         {Action::Fail, 0, FailureReason::TooLarge, false}},
        {"too large before a bad range",
         400,
         {206, 601, "bytes 500-1100/1101"},
         {Action::Fail, 0, FailureReason::TooLarge, false}},
        {"kept bytes past the size",
         1200,
         {206, 1, "bytes 1200-1200/1000"},
         {Action::Fail, 0, FailureReason::TooLarge, false}},
    };
    for (const Case& c : cases) {
        // The row's text is printed on a mismatch, as one assertion serves the whole table.
        EXPECT_EQ(BodyPlacement::decide(c.response, c.resumeFrom, kSize), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace orv
