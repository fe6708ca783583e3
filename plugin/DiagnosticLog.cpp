/*
 * Checks the environment variable on each write; only the exact value "1" turns output on.
 */
#include "plugin/DiagnosticLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv {

bool DiagnosticLog::enabled() {
    const char* value = std::getenv(kVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void DiagnosticLog::write(std::string_view line) {
    if (enabled()) {
        // The precision bounds the print, as a string_view need not end in NUL.
        std::fprintf(stderr, "OrvLoginCheckPlugin: %.*s\n", static_cast<int>(line.size()),
                     line.data());
    }
}

}  // namespace orv
