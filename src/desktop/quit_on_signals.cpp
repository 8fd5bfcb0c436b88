/*
 * Routes termination signals through a socket pair, so that quitting happens in the Qt event loop.
 * The constructor watches the read end with a QSocketNotifier and installs onSignal for each
 * signal in kSignals. Each signal writes one byte, and the notifier then runs signalled. The pair
 * is at file scope, so only one instance at a time installs.
 */
#include "desktop/quit_on_signals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <csignal>

namespace billable {

namespace {

int pipeEnds[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
    const char byte = 1;
    // The handler only calls write, and the result is ignored because nothing else can be done
    // here.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
    // A second instance, or a failed socketpair, leaves notifier_ null, so installed() is false
    // and the destructor does nothing.
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeEnds) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::signalled);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals() {
    if (!notifier_) return;
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitOnSignals::signalled() {
    char byte = 0;
    // One byte is drained per activation, so the notifier does not fire again for a byte already
    // handled.
    [[maybe_unused]] const ssize_t read = ::read(pipeEnds[0], &byte, 1);
    if (isSignalConnected(QMetaMethod::fromSignal(&QuitOnSignals::quitRequested))) {
        emit quitRequested();
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace billable
