// Run while configuring, with the entries of ORV_ALLOWED_ORIGINS as arguments. An entry matches a
// page only when it is written exactly as the plug-in forms the page's origin, so every other
// entry is printed on a line of its own: the entry, a tab, and the origin it stands for (empty
// when it is no origin at all). Exits 1 when it printed any.
#include <cstdio>
#include <string_view>

#include "plugin/OriginParser.h"

int main(int argc, char** argv) {
    int unmatchable = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view entry = argv[i];
        const auto origin = orv::OriginParser::originOf(entry);
        if (origin && *origin == entry) {
            continue;
        }
        ++unmatchable;
        std::printf("%s\t%s\n", argv[i], origin ? origin->c_str() : "");
    }
    return unmatchable > 0 ? 1 : 0;
}
