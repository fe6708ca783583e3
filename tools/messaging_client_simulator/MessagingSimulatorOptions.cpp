/*
 * Turns the simulator's argument list into a MessagingSimulatorOptions value. Parsing starts from
 * the default replies and walks the arguments once, left to right, so a later flag overrides an
 * earlier one for the same setting or message number. Small helpers check number ranges, hex text
 * and message numbers. The first bad argument ends parsing with a message in error and no options,
 * so a caller never sees a half-filled result.
 */
#include "tools/messaging_client_simulator/MessagingSimulatorOptions.h"

#include <charconv>

namespace orv {

namespace {

// Accepts the text only if it is a number from end to end: "250" passes, while "250ms", "+5" and
// an empty text fail. out is written on success alone.
bool parseInt(const std::string& text, long long minimum, long long maximum, long long* out) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum) {
        return false;
    }
    *out = value;
    return true;
}

// Decodes two digits per byte, so "4f72" becomes "Or". An empty text is valid and gives an empty
// reply.
bool parseHex(const std::string& text, std::string* out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both characters must be consumed: "4g" stops after the first digit and is rejected.
        if (ec != std::errc() || end != text.data() + i + 2) {
            return false;
        }
        out->push_back(static_cast<char>(value));
    }
    return true;
}

bool isServedMessage(long long id) {
    return id == 102 || id == 103 || (id >= 105 && id <= 109);
}

}  // namespace

std::map<int32_t, std::string> MessagingSimulatorOptions::defaultValues() {
    return {{102, "2"},
            {103, "10001"},
            {105, "7"},
            {106, "Orv User"},
            {107, "1"},
            {108, "gtkey-0123456789"},
            {109, "st-0123456789"}};
}

std::optional<MessagingSimulatorOptions> MessagingSimulatorOptions::parse(
    const std::vector<std::string>& args, std::string* error) {
    MessagingSimulatorOptions options;
    options.values = defaultValues();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Advancing i here makes the loop step over the value: with "--stall-ms 250" at index 0, i
        // becomes 1 and the loop continues at 2. flag still refers to the flag itself, and a value
        // that starts with dashes is taken as it is.
        auto next = [&](std::string* value) {
            if (i + 1 >= args.size()) {
                *error = flag + " needs a value";
                return false;
            }
            *value = args[++i];
            return true;
        };
        std::string value;
        long long number = 0;
        if (flag == "--no-accept") {
            options.noAccept = true;
        } else if (flag == "--refuse") {
            options.refuse = true;
        } else if (flag == "--socket") {
            if (!next(&value) || value.empty()) {
                *error = "--socket needs a path";
                return std::nullopt;
            }
            options.socketPath = value;
        } else if (flag == "--value" || flag == "--value-hex") {
            if (!next(&value)) {
                return std::nullopt;
            }
            // The first "=" splits number from value, so "106=a=b" serves "a=b" and "106=" serves
            // an empty reply.
            const size_t equals = value.find('=');
            std::string bytes;
            if (equals == std::string::npos ||
                !parseInt(value.substr(0, equals), INT32_MIN, INT32_MAX, &number) ||
                !isServedMessage(number)) {
                *error = flag + " wants N=VALUE with N one of 102, 103, 105 to 109";
                return std::nullopt;
            }
            bytes = value.substr(equals + 1);
            if (flag == "--value-hex" && !parseHex(value.substr(equals + 1), &bytes)) {
                *error = "--value-hex wants an even number of hex digits";
                return std::nullopt;
            }
            // Replaces the default for this number; the other defaults stay.
            options.values[static_cast<int32_t>(number)] = bytes;
        } else if (flag == "--stall-ms") {
            if (!next(&value) || !parseInt(value, 0, 600000, &number)) {
                *error = "--stall-ms wants milliseconds (0 to 600000)";
                return std::nullopt;
            }
            options.stallMs = static_cast<int>(number);
        } else if (flag == "--malformed") {
            if (!next(&value)) {
                return std::nullopt;
            }
            if (value == "short-body") {
                options.malformed = Malformed::ShortBody;
            } else if (value == "short-header") {
                options.malformed = Malformed::ShortHeader;
            } else if (value == "no-reply") {
                options.malformed = Malformed::NoReply;
            } else if (value == "oversize") {
                options.malformed = Malformed::Oversize;
            } else {
                *error = "--malformed wants short-body, short-header, no-reply or oversize";
                return std::nullopt;
            }
        } else if (flag == "--uid") {
            // The upper bound leaves out 4294967295, which is uid_t -1 and means "no change" to
            // several system calls.
            if (!next(&value) || !parseInt(value, 0, UINT32_MAX - 1, &number)) {
                *error = "--uid wants a user id";
                return std::nullopt;
            }
            options.runAsUid = static_cast<uid_t>(number);
        } else {
            *error = "unknown option " + flag;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace orv
