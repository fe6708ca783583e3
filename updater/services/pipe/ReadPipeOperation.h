#pragma once

#include "updater/services/pipe/PipeObserver.h"
#include "updater/services/tasks/Operation.h"
#include "updater/services/tasks/ReportTarget.h"

#include <QString>

#include <string>

namespace orv {

// Listens on a named pipe for signals from the browser and reports each one to its observer's
// finishReadPipe, waiting until it is handled; the message is a null QString
// when its bytes are not UTF-8. One open-write-close by a writer is one signal, and one read
// takes all a single write of up to PIPE_BUF bytes put there: its first kBufferSize bytes are the
// message, the rest is dropped with it.
//
// Only a FIFO of this user is ever read, never through a link; one it makes has mode 0600. A
// regular file or symbolic link of this user found at the path is removed, and so is a FIFO of
// this user with any mode but 0600, which is made afresh: another user may hold a descriptor of
// it, which a chmod would not close. Anything else there (a directory, another user's FIFO or
// file) makes the listener back off and try again later, logging why in orv.pipe. When the path
// is removed or replaced while the listener waits, it moves to a FIFO at the path within
// kPathCheckMs. A 0600 FIFO found at the path is used but never removed: only the listener that
// created a FIFO removes it, after each message and when cancelled. Cancelling wakes the listener
// from its wait and main() returns.
class ReadPipeOperation : public Operation {
  public:
    static constexpr const char* kDefaultPath = "/tmp/orvbrowser_update_pipe";
    static constexpr std::size_t kBufferSize = 1024;
    // Wait before trying again when the path cannot be used.
    static constexpr int kBackOffMs = 1000;
    // How often a waiting listener checks that the path still names its FIFO.
    static constexpr int kPathCheckMs = 1000;

    struct PipeRead {
        enum class Status { Message, Unavailable, Woken };
        Status status = Status::Unavailable;
        QString message;
        const char* refusal = nullptr;  // why the path is Unavailable
    };

    explicit ReadPipeOperation(ReportTarget<PipeObserver> observer,
                               std::string path = kDefaultPath);
    ~ReadPipeOperation() override;

    void main() override;

    // Creates the FIFO, waits for one writer, reads once (the message: at most 1024 bytes, up to
    // the first NUL), removes the FIFO if it made it and returns the message. A null QString when
    // the bytes are not UTF-8 or the path is unusable.
    static QString readPipe(const std::string& path = kDefaultPath);
    // The same, also returning early (Woken) once `wakeFd` becomes readable.
    static PipeRead readPipe(const std::string& path, int wakeFd);

    // The message a read of `bytes` gives: up to the first NUL, decoded as UTF-8.
    static QString messageFromBytes(const char* bytes, std::size_t size);

  protected:
    void wake() override;

  private:
    ReportTarget<PipeObserver> observer;
    std::string path_;
    int wakeFd_ = -1;
};

}  // namespace orv
