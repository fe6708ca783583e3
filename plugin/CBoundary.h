// The browser calls the plug-in through C entry points; a C++ exception (an allocation failure
// included) must not unwind into it.
#pragma once

#include <utility>

namespace orv {

// Runs body and gives its answer, or fallback when it throws.
template <typename Result, typename Body>
Result answerAtCBoundary(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

}  // namespace orv
