/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a socket pair. The handler writes the
 * signal number as one byte into one end, and a QSocketNotifier on the other end runs onReadable()
 * in the event loop, which drains the pair and emits terminationRequested(). The pair lives in
 * globals because the handler cannot reach an instance; a second instance finds it open and
 * installs nothing.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace scada {

namespace {

int g_fds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs in the signal context: only the byte goes through the socket.
void onSignal(int sig)
{
    // The handler can interrupt code that is about to read errno, and write() may change it.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking: a full pair drops the byte instead of blocking the handler, and the read loop
    // stops once the pair is empty.
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the handler are restarted instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Default handling is restored before the descriptors close, so no later signal writes to a
    // closed socket.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::onReadable()
{
    char byte = 0;
    int last = 0;
    // Several signals that arrived together give one emission, carrying the last of them.
    while (::read(g_fds[0], &byte, 1) == 1)
        last = byte;
    // Signal numbers are never zero, so zero means nothing was read.
    if (last)
        emit terminationRequested(last);
}

} // namespace scada
