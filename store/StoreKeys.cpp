/*
 * Decides which key belongs to a store path. An existing file's own seal record settles the kind;
 * for a new file a chosen password comes first, then a fresh keyring key, then the built-in
 * password. Both functions are coroutines that suspend while the keyring answers, and a keyring
 * failure travels inside the returned key.
 */
#include "store/StoreKeys.h"

#include "core/AppLog.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerStore.h"
#include "store/Sealing.h"

namespace StoreKeys {

QCoro::Task<StoreKey> newKeyringKey(int timeoutMs)
{
    // Checked before a secret is drawn; the entry is empty because no name has been made yet.
    if (!sealingReady())
        co_return StoreKey::keyringFailed(QString(), QStringLiteral("libsodium cannot be initialised"));
    QByteArray secret = randomSecret();
    const QString entry = DesktopKeyring::newEntryName();
    const DesktopKeyring::Answer written = co_await DesktopKeyring::write(entry, secret, timeoutMs);
    if (!written.ok) {
        wipeBytes(secret);
        co_return StoreKey::keyringFailed(entry, written.error);
    }
    co_return StoreKey::fromKeyring(secret, entry);
}

// The strings are taken by value because the coroutine may resume after the caller's own strings
// are gone.
QCoro::Task<Choice> choose(QString path, QString password, bool passwordChosen, int timeoutMs)
{
    Choice choice;
    if (NewFile::exists(path)) {
        const Result<LearnerStore::SealInfo> info = LearnerStore::sealInfo(path);
        // A file that cannot be read is refused by the store, under whichever key.
        if (!info || info->kind != KeyKind::Keyring) {
            choice.key = StoreKey::fromPassword(password);
            co_return choice;
        }
        const DesktopKeyring::Answer answer = co_await DesktopKeyring::read(info->keyringEntry, timeoutMs);
        // A keyring that does not answer gives an unavailable key, not `password`: the file was
        // sealed with the keyring's secret, so a password could not open it.
        choice.key = answer.ok ? StoreKey::fromKeyring(answer.secret, info->keyringEntry)
                               : StoreKey::keyringFailed(info->keyringEntry, answer.error);
        co_return choice;
    }
    if (passwordChosen) {
        choice.key = StoreKey::fromPassword(password);
        co_return choice;
    }
    StoreKey key = co_await newKeyringKey(timeoutMs);
    if (key.unavailable.isEmpty()) {
        choice.key = key;
        choice.fresh = true;
        co_return choice;
    }
    // The reason is kept only in this log line; the key returned below is an ordinary
    // DefaultPassword one with `unavailable` empty.
    AppLog::instance().note(
        QStringLiteral("no desktop keyring took a key for the new learner database (%1): it is sealed under "
                       "the default password")
            .arg(key.unavailable));
    choice.key = StoreKey::fromPassword(Settings::builtInStorePassword());
    co_return choice;
}

} // namespace StoreKeys
