#pragma once

#include <QFile>
#include <QString>

// The run's log: every status text and message-box text, one timestamped line
// each, to kovrel.log in the data folder and, when headless, to stdout.
// A process-wide sink because every handler guard must reach it.
class AppLog {
public:
    static AppLog& instance();

    // Opens kovrel.log in the data folder; lines logged before go to stdout only.
    void openFile(const QString& dataDir);
    void setEchoToStdout(bool echo) { m_echo = echo; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    void status(const QString& text);          // a status-bar message
    void message(const QString& text);         // a message-box text
    void note(const QString& text);            // swallowed errors, fall-backs, diagnostics

private:
    AppLog() = default;
    void write(const QString& line);
    void rotateIfFull();

    QFile m_file;
    bool m_echo = false;
    qint64 m_maxBytes = 2 * 1024 * 1024;
};
