#pragma once

#include "core/LogText.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The desktop's keyring (the Secret Service, or KWallet on KDE) through
// QtKeychain. Every call is bounded: a keyring that never answers, or waits
// for an unlock nobody gives, counts as absent once the time-out has passed.
namespace DesktopKeyring {

// Long enough for a keyring daemon that D-Bus starts on demand.
constexpr int kDefaultTimeoutMs = 15000;

struct Answer {
    bool ok = false;
    QByteArray secret; // read: what the entry holds
    QString error; // why not, when !ok
};

// Service name of kovrel's entries.
QString service();
// A fresh entry name for one learner database: two data folders never share one.
QString newEntryName();

// Why no keyring can answer here at all (no session bus); nullopt when one may.
std::optional<LogText> unavailable();

QCoro::Task<Answer> read(QString entry, int timeoutMs = kDefaultTimeoutMs);
QCoro::Task<Answer> write(QString entry, QByteArray secret, int timeoutMs = kDefaultTimeoutMs);
QCoro::Task<Answer> remove(QString entry, int timeoutMs = kDefaultTimeoutMs);

} // namespace DesktopKeyring
