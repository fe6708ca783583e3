/*
 * Carries a signal into the event loop through a socket pair: the handler writes one byte, and the
 * notifier on the other end reads it and quits from ordinary code.
 */
#include "updater/shell/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace orv {

int QuitOnSignal::writeEnd_ = -1;

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // On failure no handler is installed and the signals keep their previous effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
        return;
    }
    writeEnd_ = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(fds_[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &QuitOnSignal::handle;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are resumed where the system allows it.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

QuitOnSignal::~QuitOnSignal() {
    // Handlers go first, so none can write to a closed descriptor.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal, SIG_DFL);
    }
    writeEnd_ = -1;
    for (int fd : fds_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void QuitOnSignal::handle(int /*signal*/) {
    if (writeEnd_ >= 0) {
        const char byte = 1;
        // write is async-signal-safe; most Qt calls are not.
        [[maybe_unused]] const ssize_t n = ::write(writeEnd_, &byte, 1);
    }
}

}  // namespace orv
