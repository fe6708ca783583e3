/*
 * Runs a local HTTP server that answers POST requests with a prepared check reply and, if there is
 * a package directory, serves its files. start() binds the port, prepares package and reply and
 * registers the routes; run() then listens until stop() is called, possibly from another thread.
 * The reply body is fixed during start(), and the handlers just read it. mutex_ guards the stop
 * and serving handshake, the remembered nonce and the record file, and stopped_ wakes handlers
 * that are waiting on purpose.
 */
#include "tools/update_service_simulator/UpdateServiceSimulator.h"

#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/CheckReplyBuilder.h"
#include "tools/update_service_simulator/FileDigest.h"
#include "tools/update_service_simulator/PackageRoutes.h"
#include "updater/versioncheck/ReplyProof.h"

#include <json-c/json.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orv::sim {
namespace {

// An empty file counts as read: inserting an empty buffer sets the fail bit on out, not on in, and
// the result is checked on in.
bool readFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    contents = out.str();
    return !in.bad();
}

// stat follows symbolic links, so a link to the package counts as the package itself. If either
// path is missing, the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

json_object* jsonText(const std::string& text) {
    return json_object_new_string_len(text.data(), int(text.size()));
}

}  // namespace

UpdateServiceSimulator::UpdateServiceSimulator(SimulatorOptions options)
    : options_(std::move(options)) {}

// Stops serving before the files go away. The link is removed first because rmdir works on an
// empty directory; both names are empty unless this object created them.
UpdateServiceSimulator::~UpdateServiceSimulator() {
    stop();
    if (!createdLink_.empty()) {
        ::unlink(createdLink_.c_str());
    }
    if (!createdDir_.empty()) {
        ::rmdir(createdDir_.c_str());
    }
}

// The port is bound before the reply is built because the reply's download address contains it,
// and with port 0 the system picks the number here. Nothing is answered until run() listens.
bool UpdateServiceSimulator::start(std::string& error) {
    port_ = options_.port == 0
                ? server_.bind_to_any_port("127.0.0.1")
                : (server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        error = "cannot bind 127.0.0.1:" + std::to_string(options_.port);
        return false;
    }
    if (!preparePackage(error) || !prepareReply(error)) {
        return false;
    }
    if (!options_.replyKey.empty()) {
        replySigner_ = PackageSigner::load(options_.replyKey);
        if (!replySigner_) {
            error = "no Ed25519 private key in " + options_.replyKey;
            return false;
        }
    }
    // The path does not matter for a check: the pattern takes every POST, while the package routes
    // are GET.
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answerCheck(request, response);
    });
    if (!servedDir_.empty()) {
        addPackageRoutes(server_, servedDir_);
    }
    return true;
}

bool UpdateServiceSimulator::preparePackage(std::string& error) {
    servedDir_ = options_.packageDir;
    if (options_.package.empty()) {
        return true;
    }
    // Made absolute because a relative link target would be looked up from the link's directory,
    // not from the working directory.
    const std::filesystem::path package = std::filesystem::absolute(options_.package);
    const std::string name = package.filename().string();
    // These are the characters the package route accepts; a name with a space, for instance, could
    // not be requested.
    if (name.empty() ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789._-") != std::string::npos) {
        error = "package file name must consist of letters, digits, '.', '_' and '-': " + name;
        return false;
    }
    if (servedDir_.empty()) {
        // mkdtemp replaces the X characters in place, so it needs a writable string that
        // afterwards holds the real path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-update-service-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a package directory";
            return false;
        }
        // createdDir_ marks the directory for removal; one given by the options is not recorded
        // and is left in place.
        servedDir_ = createdDir_ = pattern;
    }
    const std::string link = (std::filesystem::path(servedDir_) / package.filename()).string();
    // A package already in the directory needs no link. If another file has that name, symlink
    // fails and start() reports it, so nothing is overwritten.
    if (!sameFile(link, package.string())) {
        if (::symlink(package.c_str(), link.c_str()) != 0) {
            error = "cannot place " + package.string() + " in " + servedDir_;
            return false;
        }
        createdLink_ = link;
    }
    return true;
}

// The first source given wins: a body file, a reply file, then a reply built from options. The
// first two are sent as read and return early, so they are neither signed nor saved.
bool UpdateServiceSimulator::prepareReply(std::string& error) {
    if (!options_.checkBodyFile.empty()) {
        replyContentType_ = "text/plain";
        if (!readFile(options_.checkBodyFile, replyBody_)) {
            error = "cannot read " + options_.checkBodyFile;
            return false;
        }
        return true;
    }
    replyContentType_ = "application/json";
    if (!options_.replyFile.empty()) {
        if (!readFile(options_.replyFile, replyBody_)) {
            error = "cannot read " + options_.replyFile;
            return false;
        }
        return true;
    }
    CheckReplyBuilder reply;
    if (!options_.package.empty()) {
        const std::string name = std::filesystem::path(options_.package).filename().string();
        const auto digest = FileDigest::sha256(options_.package);
        if (!digest) {
            error = "cannot read " + options_.package;
            return false;
        }
        reply.flags(1)
            .downloadUrl("http://127.0.0.1:" + std::to_string(port_) + "/packages/" + name)
            .size(std::int64_t(digest->size))
            .hash(digest->sha256)
            .file(name);
    }
    const SimulatorOptions& o = options_;
    if (o.errCode)
        reply.errCode(*o.errCode);
    if (o.flags)
        reply.flags(*o.flags);
    if (o.newVersion)
        reply.newVersion(*o.newVersion);
    if (o.downloadUrl)
        reply.downloadUrl(*o.downloadUrl);
    if (o.desp)
        reply.desp(*o.desp);
    if (o.size)
        reply.size(*o.size);
    if (o.hash)
        reply.hash(*o.hash);
    if (o.file)
        reply.file(*o.file);
    // Signing comes after the overrides so that it covers the final values. An explicit --sign
    // comes later still and replaces the signature made here.
    if (!o.signingKey.empty() && !signReply(reply, error)) {
        return false;
    }
    if (o.sign)
        reply.sign(*o.sign);
    replyBody_ = reply.text();
    if (!o.saveReply.empty()) {
        std::ofstream out(o.saveReply, std::ios::binary | std::ios::trunc);
        // The flush brings a write error, such as a full disk, to light here; in the destructor it
        // would go unnoticed.
        if (!(out << replyBody_) || !out.flush()) {
            error = "cannot write " + o.saveReply;
            return false;
        }
    }
    return true;
}

bool UpdateServiceSimulator::signReply(CheckReplyBuilder& reply, std::string& error) const {
    const auto signer = PackageSigner::load(options_.signingKey);
    if (!signer) {
        error = "no Ed25519 private key in " + options_.signingKey;
        return false;
    }
    // The signed version and file name go into the signed text alone. With --new-version 2 and
    // --signed-version 1, the reply says 2 while its signature covers 1.
    const auto text = reply.offerText(options_.signedVersion, options_.signedFile);
    if (!text) {
        error = "the reply makes no offer to sign (a control character, or no 64-digit hash)";
        return false;
    }
    std::string sign = signer->sign(*text);
    if (options_.signWrongly && !sign.empty()) {
        sign[0] = sign[0] == 'A' ? 'B' : 'A';  // another signature, still well-formed base64
    }
    reply.sign(sign);
    return true;
}

bool UpdateServiceSimulator::run() {
    {
        // Testing stopping_ and setting serving_ under one lock leaves no gap: either run() sees
        // the stop and returns, or stop() sees that serving has begun.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return true;
        }
        serving_ = true;
    }
    const bool served = server_.listen_after_bind();
    // Also ends the wait in stop() if listening failed, since the server would then not come to
    // run.
    serving_ = false;
    return served;
}

void UpdateServiceSimulator::stop() {
    bool serving = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        serving = serving_;
    }
    // Wakes handlers in a stall or a drip, which would otherwise sleep out their time and hold up
    // the shutdown.
    stopped_.notify_all();
    // The server ignores a stop() that comes before it listens: wait for that.
    while (serving && serving_ && !server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.stop();
}

void UpdateServiceSimulator::answerCheck(const httplib::Request& request,
                                         httplib::Response& response) {
    // Recorded first, so a request that is then stalled or redirected is in the record too.
    recordRequest(request);
    if (options_.checkStallSeconds > 0) {
        // The wait releases mutex_, so other requests go on meanwhile. The lock must end with this
        // block because proveReply() takes the same mutex.
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, std::chrono::duration<double>(options_.checkStallSeconds),
                          [this] { return stopping_; });
    }
    // A redirected check gets no proof, and its nonce is not remembered for the stale mode.
    if (!options_.redirect.empty()) {
        response.set_redirect(options_.redirect, 302);
        return;
    }
    response.status = options_.checkStatus;
    proveReply(request, response);
    if (options_.checkDripMs <= 0) {
        response.set_content(replyBody_, replyContentType_.c_str());
        return;
    }
    // Runs after this method has returned, so it works on members and not on locals. The pause
    // comes before each byte, the first included: 300 bytes at 100 ms take about 30 seconds.
    response.set_content_provider(
        replyBody_.size(), replyContentType_.c_str(),
        [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::unique_lock lock(mutex_);
            if (stopped_.wait_for(lock, std::chrono::milliseconds(options_.checkDripMs),
                                  [this] { return stopping_; })) {
                return false;
            }
            // Released before writing, so a slow client does not block the other handlers or
            // stop().
            lock.unlock();
            return sink.write(replyBody_.data() + offset, 1);
        });
}

void UpdateServiceSimulator::proveReply(const httplib::Request& request,
                                        httplib::Response& response) {
    using Mode = SimulatorOptions::ReplyProofMode;
    const std::string sent = request.get_param_value(ReplyProof::kNonceParameter);
    std::string nonce = sent;
    {
        // Reading the old nonce and storing the new one is a single step, so parallel checks do
        // not take the same predecessor. In stale mode, checks with nonces n1 and n2 have the
        // second proof made over n1.
        std::lock_guard lock(mutex_);
        if (options_.replyProof == Mode::Stale) {
            nonce = previousNonce_.empty() ? std::string(43, 'A') : previousNonce_;
        }
        previousNonce_ = sent;
    }
    if (!replySigner_ || options_.replyProof == Mode::None) {
        return;
    }
    // Another body: the same reply to a JSON reader, but not byte for byte.
    const std::string body =
        options_.replyProof == Mode::OtherBody ? replyBody_ + "\n" : replyBody_;
    // The proof covers the request body as received, so it differs between clients even though the
    // reply is the same.
    response.set_header(ReplyProof::kProofHeader,
                        replySigner_->signReply(request.body, body, nonce));
}

void UpdateServiceSimulator::recordRequest(const httplib::Request& request) {
    if (options_.record.empty()) {
        return;
    }
    json_object* entry = json_object_new_object();
    json_object_object_add(entry, "method", jsonText(request.method));
    json_object_object_add(entry, "path", jsonText(request.path));
    json_object_object_add(entry, "target", jsonText(request.target));
    json_object* headers = json_object_new_array();
    json_object* contentType = nullptr;
    // The server library adds these four entries itself; they are skipped because the client did
    // not send them.
    for (const auto& [name, value] : request.headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT") {
            continue;
        }
        // Pairs in an array, not members of an object, so repeated header names and their values
        // are kept.
        json_object* pair = json_object_new_array();
        json_object_array_add(pair, jsonText(name));
        json_object_array_add(pair, jsonText(value));
        json_object_array_add(headers, pair);
        // The first Content-Type counts, compared without regard to case; without one the pointer
        // stays null and is written as JSON null.
        if (contentType == nullptr && strcasecmp(name.c_str(), "Content-Type") == 0) {
            contentType = jsonText(value);
        }
    }
    json_object_object_add(entry, "headers", headers);
    json_object_object_add(entry, "content_type", contentType);
    json_object_object_add(entry, "body", jsonText(request.body));
    // Plain output has no line breaks and those inside strings are escaped, so one request stays
    // one line. Releasing entry afterwards also frees the values added to it, hence the copy.
    const std::string line = json_object_to_json_string_ext(
        entry, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    json_object_put(entry);

    // Keeps lines from parallel requests apart. The file is opened per request and closed on
    // return, so a reader finds the line before the reply is sent.
    std::lock_guard lock(mutex_);
    std::ofstream out(options_.record, std::ios::binary | std::ios::app);
    out << line << '\n';
}

}  // namespace orv::sim
