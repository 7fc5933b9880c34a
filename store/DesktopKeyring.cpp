#include "store/DesktopKeyring.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QUuid>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace {

// The job deletes itself when it finishes, possibly after the time-out, so
// its outcome is copied out as it finishes and the job is not touched after.
// One that never answers is leaked on purpose: deleting it could pull the
// ground from under a callback still to come.
QCoro::Task<DesktopKeyring::Answer> run(QKeychain::Job* job, int timeoutMs)
{
    auto answer = std::make_shared<DesktopKeyring::Answer>();
    // Without a session bus no keyring can answer; QtKeychain would still try
    // its fall-backs one after another.
    if (!QDBusConnection::sessionBus().isConnected()) {
        delete job;
        answer->error = QStringLiteral("no D-Bus session bus");
        co_return *answer;
    }
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
        if (done->error() != QKeychain::NoError) {
            answer->error = done->errorString().isEmpty() ? QStringLiteral("error %1").arg(int(done->error()))
                                                          : done->errorString();
            return;
        }
        answer->ok = true;
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer->secret = reader->binaryData();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    const auto finished
        = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    if (!finished) {
        answer->error = QStringLiteral("the keyring did not answer within %1 s").arg(timeoutMs / 1000);
        answer->ok = false;
    }
    co_return *answer;
}

} // namespace

namespace DesktopKeyring {

std::optional<LogText> unavailable()
{
    if (QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    return LogText(QT_TRANSLATE_NOOP("Log", "没有桌面会话总线（D-Bus），密钥环无法使用。"));
}

QString service()
{
    return QStringLiteral("kovrel");
}

QString newEntryName()
{
    return QStringLiteral("dbase.fgb ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<Answer> read(QString entry, int timeoutMs)
{
    auto* job = new QKeychain::ReadPasswordJob(service());
    job->setKey(entry);
    co_return co_await run(job, timeoutMs);
}

QCoro::Task<Answer> write(QString entry, QByteArray secret, int timeoutMs)
{
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setKey(entry);
    job->setBinaryData(secret);
    co_return co_await run(job, timeoutMs);
}

QCoro::Task<Answer> remove(QString entry, int timeoutMs)
{
    auto* job = new QKeychain::DeletePasswordJob(service());
    job->setKey(entry);
    co_return co_await run(job, timeoutMs);
}

} // namespace DesktopKeyring
