/*
 * Numbers the workflow's steps and turns a raw number back into a printable name, using the enum
 * value as an index into a table of strings.
 */
#pragma once

#include <cstdint>

namespace orv {

// The state of the update workflow.
enum UpdateState : std::int32_t {
    BeforeCheck = 0,
    StartCheck = 1,
    CheckFailed = 2,
    CheckUpdate = 3,
    CheckNoNeedUpdate = 4,
    StartDownload = 5,
    DownloadFailed = 6,
    DownloadSuccessAppRunning = 7,
    DownloadSuccessAppNotRunning = 8,
    Installing = 9,
};

// The state's name, or "?" for a value outside the workflow.
inline const char* updateStateName(std::int32_t state) {
    // Entry order must match the enum values, because nothing but position links them: 4 yields
    // "CheckNoNeedUpdate".
    static const char* const kNames[] = {"BeforeCheck",
                                         "StartCheck",
                                         "CheckFailed",
                                         "CheckUpdate",
                                         "CheckNoNeedUpdate",
                                         "StartDownload",
                                         "DownloadFailed",
                                         "DownloadSuccessAppRunning",
                                         "DownloadSuccessAppNotRunning",
                                         "Installing"};
    // Installing serves as the upper bound, so a state added after it prints "?" until this check
    // and the table are both extended.
    return state >= 0 && state <= Installing ? kNames[state] : "?";
}

}  // namespace orv
