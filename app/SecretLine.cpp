#include "app/SecretLine.h"

#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

std::optional<QString> readSecretLine(const QString& prompt)
{
    QTextStream err(stderr);
    termios saved {};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        err << prompt << Qt::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << Qt::endl;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(line.data(), qsizetype(line.size())));
    std::fill(line.begin(), line.end(), '\0');
    if (utf8.hasError()) {
        text.fill(QLatin1Char('\0'));
        return std::nullopt;
    }
    return text;
}
