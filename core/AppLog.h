#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

// The run's log: every status text and message-box text, one timestamped line
// each, to kovrel.log in the data folder and, when headless, to stdout.
// A process-wide sink because every handler guard must reach it.
// With several learners, a line written for an object of a learner's window
// starts with "[name] ": the window is marked once, and whatever lives in it
// finds the mark through its parents, so no caller carries the name.
class AppLog {
public:
    static AppLog& instance();

    // A message longer than this is cut, so that one line cannot defeat the cap.
    static constexpr qsizetype kMaxLineChars = 4096;

    // Logs to kovrel.log in the data folder (0600), created at the first line.
    // Lines logged before (settings read at start-up) are written there too.
    void openFile(const QString& dataDir);
    void setEchoToStdout(bool echo) { m_echo = echo; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    void status(const QString& text); // a status-bar message
    void message(const QString& text); // a message-box text
    void note(const QString& text); // swallowed errors, fall-backs, diagnostics

    // The same lines, for `from` (an object of a window, or its page, its
    // tabs, a dialog in it): prefixed with the learner its window is marked with.
    void status(const QObject* from, const QString& text);
    void message(const QObject* from, const QString& text);
    void note(const QObject* from, const QString& text);

    // Marks `scope` and everything under it as `learner`'s; empty takes the mark away.
    static void setLearner(QObject* scope, const QString& learner);
    // The learner of `from` or of its nearest marked parent; empty when none is.
    static QString learnerOf(const QObject* from);

    // One message as one line of printable text: line breaks become " / ",
    // other control characters a visible escape, and the length is capped.
    static QString oneLine(const QString& text);
    // Lines for a terminal: their breaks kept ("\n", "\r\n"), every other
    // control character written as \xNN, so that a portal's text cannot
    // drive the terminal.
    static QString terminalSafe(const QString& text);

private:
    AppLog() = default;
    void write(const QString& line);
    bool ensureOpen();
    bool openPrivate();
    void rotateIfFull();

    QFile m_file;
    bool m_echo = false;
    bool m_openFailed = false;
    qint64 m_maxBytes = 2 * 1024 * 1024;
    QList<QByteArray> m_early; // lines logged before the file was opened
};
