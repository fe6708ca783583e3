#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace orv::bench {

// What the CPU brings to the package digest: whether it has SHA extensions, and OpenSSL's own
// SHA-256 speed on it. Without them the digest is the slowest part of a download, so a ratio
// means something only beside these figures.
struct CpuFigures {
    std::string model;
    bool shaExtensions = false;
    double sha256MBps = -1;  // `openssl speed -evp sha256` at 16 KiB blocks, 10^6 bytes/s

    static CpuFigures measure() {
        CpuFigures figures;
        std::ifstream cpuinfo("/proc/cpuinfo");
        std::string line;
        while (std::getline(cpuinfo, line)) {
            const std::string key = line.substr(0, line.find(':'));
            const std::string value =
                line.find(':') == std::string::npos ? "" : line.substr(line.find(':') + 1);
            if (figures.model.empty() && key.rfind("model name", 0) == 0) {
                figures.model = value.substr(value.find_first_not_of(' '));
            }
            // x86 names them sha_ni, ARM sha2.
            if (key.rfind("flags", 0) == 0 || key.rfind("Features", 0) == 0) {
                const std::string flags = " " + value + " ";
                figures.shaExtensions = figures.shaExtensions ||
                                        flags.find(" sha_ni ") != std::string::npos ||
                                        flags.find(" sha2 ") != std::string::npos;
            }
        }
        if (FILE* speed =
                ::popen("openssl speed -evp sha256 -bytes 16384 -seconds 1 2>/dev/null", "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, speed) != nullptr) {
                std::istringstream words(buffer);
                std::string name;
                double thousands = 0;
                if (words >> name >> thousands && name == "sha256") {
                    figures.sha256MBps = thousands / 1000.0;
                }
            }
            ::pclose(speed);
        }
        return figures;
    }

    // "cpu: MODEL, SHA extensions: yes, openssl sha256 (16 KiB blocks): 1633 MB/s"
    std::string text() const {
        char speed[64];
        std::snprintf(speed, sizeof speed, "%.0f MB/s", sha256MBps);
        return "cpu: " + (model.empty() ? std::string("unknown") : model) +
               ", SHA extensions: " + (shaExtensions ? "yes" : "no") +
               ", openssl sha256 (16 KiB blocks): " + (sha256MBps < 0 ? "unknown" : speed);
    }
};

}  // namespace orv::bench
