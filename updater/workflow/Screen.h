#pragma once

#include "updater/workflow/ScreenModel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// The screen of a workflow state: `offeredVersion` is the version the latest check offered,
// `localVersion` the installed one (none: the version line keeps its text). A value outside
// the workflow only clears the warning look and sets the Cancel title.
ScreenModel screen(std::int32_t state, const std::string& offeredVersion,
                   const std::optional<std::string>& localVersion);

}  // namespace orv
