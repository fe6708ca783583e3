#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run when a property of a fuzz target does not hold. libFuzzer keeps the input as a
// crash; the corpus replay fails.
#define ORV_FUZZ_CHECK(condition)                                                           \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)
