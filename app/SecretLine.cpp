/*
 * Reads one line from standard input, hiding it when that is a terminal. The terminal's settings
 * are kept in g_saved, which both the normal path and the signal handler use to bring the echo
 * back. The handlers go in before the echo is turned off and stay until it is on again, so a
 * signal in between does not leave the terminal silent.
 */
#include "app/SecretLine.h"

#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kEndingSignals[] = { SIGINT, SIGTERM, SIGHUP };
// File-wide because a signal handler receives nothing but the signal's number.
termios g_saved {};

// With the default action back in place, the raised signal ends the process as if it had not been
// caught, so the parent sees the true cause.
void restoreAndEnd(int signalNumber)
{
    // tcsetattr, signal and raise are safe in a handler.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

SecretLine readSecretLine(const QString& prompt)
{
    QTextStream err(stderr);
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_saved) == 0;
    // Keeps the handlers that were installed before the prompt, to be put back afterwards.
    struct sigaction before[std::size(kEndingSignals)] = {};
    if (terminal) {
        struct sigaction restore = {};
        restore.sa_handler = restoreAndEnd;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &restore, &before[i]);
        err << prompt << Qt::flush;
        termios quiet = g_saved;
        // Changes a copy and clears just the echo bit; line editing such as backspace goes on
        // working.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // An empty line counts as read, and so does a last line without a newline; getline fails when
    // input ends before any character.
    const bool gotLine = bool(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &before[i], nullptr);
        // The user's Enter was not echoed, so the line break is written here.
        err << Qt::endl;
    }
    if (!gotLine)
        return {};
    // Stateless makes a character cut off at the end of the line an error, rather than the start
    // of a next piece.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(line.data(), qsizetype(line.size())));
    std::fill(line.begin(), line.end(), '\0');
    if (utf8.hasError()) {
        text.fill(QLatin1Char('\0'));
        return { SecretLine::Status::NotUtf8, {} };
    }
    return { SecretLine::Status::Read, text };
}
