#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// Command line of the messaging-client simulator.
struct MessagingSimulatorOptions {
    enum class Malformed {
        None,
        ShortBody,    // announces more bytes than it sends, then closes
        ShortHeader,  // sends two bytes of the length, then closes
        NoReply,      // reads the request and closes without a reply
        Oversize,     // announces a reply over the 1 MiB limit
    };

    std::string socketPath;                 // empty: the plug-in's default path
    std::map<int32_t, std::string> values;  // reply bytes per message number
    int stallMs = 0;                        // delay before each reply
    bool noAccept = false;                  // never takes a connection; connects wait
    bool refuse = false;                    // socket present, nobody listening
    Malformed malformed = Malformed::None;
    std::optional<uid_t> runAsUid;  // serve as this user (needs root)

    // Values served when no --value flag names the message number.
    static std::map<int32_t, std::string> defaultValues();

    // Parses argv; on failure returns nothing and sets error.
    static std::optional<MessagingSimulatorOptions> parse(const std::vector<std::string>& args,
                                                          std::string* error);
};

}  // namespace orv
