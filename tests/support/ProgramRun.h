#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program itself (KOVREL_BIN) run to its end as a script runs it.
struct ProgramRun {
    int exitCode = -1;   // -1: it did not start, or crashed; -2: it did not end in time and was killed
    QString out;         // standard output and error, merged
};

inline ProgramRun runProgram(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KOVREL_BIN), args);
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return { -2, QString::fromUtf8(p.readAll()) };
    }
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll()) };
}
