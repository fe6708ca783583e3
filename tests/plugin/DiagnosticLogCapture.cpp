/*
 * Redirects stderr to a temporary file for the object's lifetime and hands back what was written,
 * line by line; the destructor restores stderr and unsets the variable.
 */
#include "tests/plugin/DiagnosticLogCapture.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>

#include "plugin/DiagnosticLog.h"

namespace orv {

DiagnosticLogCapture::DiagnosticLogCapture(bool on) {
    if (on) {
        setenv(DiagnosticLog::kVariable, "1", 1);
    } else {
        unsetenv(DiagnosticLog::kVariable);
    }
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    // The duplicate keeps the already unnamed temporary file open after fclose.
    file_ = file != nullptr ? dup(fileno(file)) : -1;
    if (file != nullptr) {
        std::fclose(file);
    }
    saved_ = dup(STDERR_FILENO);
    if (file_ >= 0) {
        dup2(file_, STDERR_FILENO);
    }
}

DiagnosticLogCapture::~DiagnosticLogCapture() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (file_ >= 0) {
        close(file_);
    }
    unsetenv(DiagnosticLog::kVariable);
}

std::vector<std::string> DiagnosticLogCapture::take() {
    std::fflush(stderr);
    std::vector<std::string> lines;
    std::string line;
    char buffer[4096];
    ssize_t got = 0;
    // pread leaves the file offset alone; stderr shares it, so later writes still append.
    while (file_ >= 0 && (got = pread(file_, buffer, sizeof buffer, read_)) > 0) {
        read_ += got;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                lines.push_back(std::move(line));
                line.clear();
            } else {
                line += buffer[i];
            }
        }
    }
    // After "a\nbc" this steps back 2 bytes, so "bc" is read again with its ending.
    read_ -= long(line.size());  // an unfinished line waits for the next call
    return lines;
}

}  // namespace orv
