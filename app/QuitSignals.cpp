/*
 * Turns three ending signals into one Qt signal. The handler writes the signal's number into a
 * pipe shared through g_pipe, and a socket notifier on the read end makes the event loop call
 * readPipe, which emits received. The pipe must exist before the handlers are installed, and the
 * handlers must be gone before it closes.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };
constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

void onSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing but write() is safe here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // Without a pipe no handler is installed, so the signals keep the action they had. O_NONBLOCK
    // serves both ends: the handler cannot hang on a full pipe, nor readPipe on an empty one.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // Default actions come back first, so a late signal cannot make the handler write to a closed
    // descriptor.
    for (int signalNumber : kSignals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

QString QuitSignals::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

bool QuitSignals::interrupts(int signalNumber)
{
    return signalNumber == SIGTERM || signalNumber == SIGHUP;
}

void QuitSignals::readPipe()
{
    unsigned char byte = 0;
    // Empties the pipe in one go. SIGTERM followed by SIGINT gives received(SIGTERM) and nothing
    // for the second.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        // The run ends once: a second signal (timeout forwarding, a second Ctrl+C) finds it ending.
        if (!m_received) {
            m_received = true;
            emit received(byte);
        }
    }
}
