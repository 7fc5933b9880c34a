#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program itself (KOVREL_BIN) run to its end as a script runs it.
struct ProgramRun {
    int exitCode = -1; // -1: it did not start, or crashed; -2: it did not end in time and was killed
    QString out; // standard output and error, merged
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

// The same, started in an environment of the test's choice, with standard
// output and error kept apart; start and finish are two steps so that several
// runs can overlap.
struct ProgramStreams {
    int exitCode = -1; // -1: it crashed, or did not end in time and was killed
    QString out;
    QString err;
};

// The test's environment without the learner database's password, or with the one given.
inline QProcessEnvironment environmentWithStorePassword(const QByteArray& dbPassword = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KOVREL_DB_PASSWORD"));
    if (!dbPassword.isEmpty())
        env.insert(QStringLiteral("KOVREL_DB_PASSWORD"), QString::fromUtf8(dbPassword));
    return env;
}

inline QProcess* startProgram(
    const QStringList& args, const QByteArray& input, const QProcessEnvironment& env, QObject* parent)
{
    auto* p = new QProcess(parent);
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(KOVREL_BIN), args);
    p->write(input);
    p->closeWriteChannel();
    return p;
}

inline ProgramStreams finishProgram(QProcess* p, int timeoutMs = 120000)
{
    ProgramStreams r;
    if (!p->waitForFinished(timeoutMs)) {
        p->kill();
        p->waitForFinished(5000);
    } else if (p->exitStatus() == QProcess::NormalExit)
        r.exitCode = p->exitCode();
    r.out = QString::fromUtf8(p->readAllStandardOutput());
    r.err = QString::fromUtf8(p->readAllStandardError());
    p->deleteLater();
    return r;
}
