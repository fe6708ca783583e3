/*
 * Turns the simulator's command line into a SimulatorOptions value. parse() builds a table from
 * option name to a setter that checks the text and stores it in one field, then walks the
 * arguments in pairs of name and value. It stops at the first problem, sets the error text and
 * returns nothing, so a caller gets either a complete set of options or none. Relations between
 * options are not checked here.
 */
#include "tools/update_service_simulator/SimulatorOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace orv::sim {
namespace {

// The whole text must be a decimal number: from_chars accepts a minus sign but no plus or leading
// space, reports overflow through ec, and leaves ptr short of the end for "12x".
bool toInt(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// stod throws on text without a number and on overflow. It accepts "nan" and "inf", which isfinite
// turns away, and for "1.5s" used is 3 of 4, so trailing text fails as well.
bool toSeconds(const std::string& text, double& value) {
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value) && value >= 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

const char* SimulatorOptions::usage() {
    return "usage: orv_update_service_simulator [--port N] [--port-file PATH]\n"
           "  [--reply-file PATH | --flags N --new-version V --download-url URL --desp URL\n"
           "   --size N --hash H --file NAME --err-code N --sign S --signing-key PEM\n"
           "   --signed-version V --signed-file NAME --sign-wrongly 0|1]\n"
           "  [--save-reply PATH] [--reply-key PEM [--reply-proof fresh|none|stale|other-body]]\n"
           "  [--package PATH] [--package-dir DIR]\n"
           "  [--check-status N] [--check-body-file PATH] [--check-stall SECONDS]\n"
           "  [--check-drip MILLISECONDS]\n"
           "  [--redirect URL] [--record PATH]\n";
}

std::optional<SimulatorOptions> SimulatorOptions::parse(const std::vector<std::string>& args,
                                                        std::string& error) {
    SimulatorOptions o;
    using Setter = std::function<bool(const std::string&)>;
    // The setter keeps a reference to the field itself, not to this lambda's parameter, so it
    // stays valid as long as o lives.
    auto text = [](std::string& field) {
        return Setter([&field](const std::string& v) {
            field = v;
            return true;
        });
    };
    // The optional keeps "not given" apart from "given as empty": --hash with an empty value still
    // puts a Hash member into a built reply.
    auto optText = [](std::optional<std::string>& field) {
        return Setter([&field](const std::string& v) {
            field = v;
            return true;
        });
    };
    auto optInt = [](std::optional<std::int64_t>& field) {
        return Setter([&field](const std::string& v) {
            std::int64_t n = 0;
            if (!toInt(v, n)) {
                return false;
            }
            field = n;
            return true;
        });
    };
    // The range is checked on the 64-bit value before it is narrowed, so a huge number is refused
    // instead of wrapping into the allowed range.
    auto intIn = [](int& field, std::int64_t low, std::int64_t high) {
        return Setter([&field, low, high](const std::string& v) {
            std::int64_t n = 0;
            if (!toInt(v, n) || n < low || n > high) {
                return false;
            }
            field = int(n);
            return true;
        });
    };
    // The setters point into o, so this table must not outlive it. A new option needs a row here
    // and its mention in usage().
    const std::map<std::string, Setter> setters = {
        {"--port", intIn(o.port, 0, 65535)},
        {"--port-file", text(o.portFile)},
        {"--reply-file", text(o.replyFile)},
        {"--flags", optInt(o.flags)},
        {"--new-version", optText(o.newVersion)},
        {"--download-url", optText(o.downloadUrl)},
        {"--desp", optText(o.desp)},
        {"--size", optInt(o.size)},
        {"--hash", optText(o.hash)},
        {"--file", optText(o.file)},
        {"--err-code", optInt(o.errCode)},
        {"--sign", optText(o.sign)},
        {"--signing-key", text(o.signingKey)},
        {"--signed-version", optText(o.signedVersion)},
        {"--signed-file", optText(o.signedFile)},
        {"--sign-wrongly", Setter([&o](const std::string& v) {
             // Assigned before the check; for a value other than "0" or "1" the false result makes
             // parse() drop o altogether.
             o.signWrongly = v == "1";
             return v == "0" || v == "1";
         })},
        {"--save-reply", text(o.saveReply)},
        {"--reply-key", text(o.replyKey)},
        {"--reply-proof", Setter([&o](const std::string& v) {
             static const std::map<std::string, ReplyProofMode> kModes = {
                 {"fresh", ReplyProofMode::Fresh},
                 {"none", ReplyProofMode::None},
                 {"stale", ReplyProofMode::Stale},
                 {"other-body", ReplyProofMode::OtherBody}};
             const auto mode = kModes.find(v);
             if (mode == kModes.end()) {
                 return false;
             }
             o.replyProof = mode->second;
             return true;
         })},
        {"--package", text(o.package)},
        {"--package-dir", text(o.packageDir)},
        {"--check-status", intIn(o.checkStatus, 100, 599)},
        {"--check-body-file", text(o.checkBodyFile)},
        {"--check-stall",
         Setter([&o](const std::string& v) { return toSeconds(v, o.checkStallSeconds); })},
        {"--check-drip", intIn(o.checkDripMs, 0, 60000)},
        {"--redirect", text(o.redirect)},
        {"--record", text(o.record)},
    };
    // For --port 8080 --flags 1 the loop visits indexes 0 and 2, since the step at its end skips
    // the value. An option given twice keeps its last value, and a value that starts with dashes
    // is taken as it stands.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto it = setters.find(args[i]);
        if (it == setters.end()) {
            error = "unknown option " + args[i];
            return std::nullopt;
        }
        // Tested after the lookup, so a misspelt last argument is reported as unknown and not as
        // lacking a value.
        if (i + 1 >= args.size()) {
            error = "missing value for " + args[i];
            return std::nullopt;
        }
        if (!it->second(args[i + 1])) {
            error = "bad value for " + args[i] + ": " + args[i + 1];
            return std::nullopt;
        }
        ++i;
    }
    return o;
}

}  // namespace orv::sim
