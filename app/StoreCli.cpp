/*
 * Runs the store command, whose one subcommand is rekey, and returns the process exit code.
 * Rekeying opens the existing database under its current key, obtains the new key, has
 * LearnerStore re-seal under it, and then clears away the keyring entry left without use: the new
 * one if re-sealing failed, the old one if it succeeded. Keyring calls are coroutines waited for
 * on the spot, so the command runs straight through.
 */
#include "app/StoreCli.h"

#include "app/CliOutput.h"
#include "app/CommandLine.h"
#include "app/SecretLine.h"
#include "core/AppLog.h"
#include "core/DataFolder.h"
#include "core/NewFile.h"
#include "core/Result.h"
#include "core/Settings.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerStore.h"
#include "store/StoreKeys.h"

#include <QTextStream>

namespace {

const char* const kUsage = "usage: kovrel store rekey [--keyring]";

using CliOutput::refuse;

// The new key: a password from standard input, or a fresh keyring entry.
Result<StoreKey> newKey(bool toKeyring, int keyringTimeoutMs)
{
    if (toKeyring) {
        StoreKey key = QCoro::waitFor(StoreKeys::newKeyringKey(keyringTimeoutMs));
        // A non-empty `unavailable` is the reason the keyring failed; a key it did not take could
        // not be fetched again at the next start.
        if (!key.unavailable.isEmpty())
            return Failed(QStringLiteral("store rekey: the desktop keyring did not take the new key (%1)")
                              .arg(key.unavailable));
        return key;
    }
    const SecretLine line = readSecretLine(QStringLiteral("new database password: "));
    if (line.status == SecretLine::Status::NotUtf8)
        return Failed(QStringLiteral("store rekey: the new password (standard input) is not valid UTF-8"));
    // Only the status Read gives a value, and that may still be empty, so a missing line and an
    // empty one end in the same refusal.
    const std::optional<QString> password
        = line.status == SecretLine::Status::Read ? std::optional<QString>(line.text) : std::nullopt;
    if (!password || password->isEmpty())
        return Failed(QStringLiteral("store rekey: the new password (standard input) is empty"));
    if (*password == Settings::builtInStorePassword())
        return Failed(
            QStringLiteral("store rekey: the new password is the built-in default; choose another"));
    return StoreKey::fromPassword(*password);
}

void tellWhatNext(const StoreKey& key, const Settings& settings)
{
    // Nothing here writes the settings, so a new password must still be put there by the user,
    // while a keyring entry is already in place.
    QTextStream& out = CliOutput::out();
    out << "the learner database is now sealed under a new " << StoreKey::kindName(key.kind) << " key\n";
    if (key.kind == KeyKind::Keyring) {
        out << "its key is kept in the desktop keyring (entry \"" << key.keyringEntry << "\" of service \""
            << DesktopKeyring::service() << "\"); store/password and KOVREL_DB_PASSWORD no longer open it\n";
    } else {
        out << "before the next start, set store/password in " << settings.filePath
            << " to the new password, or KOVREL_DB_PASSWORD; until then kovrel cannot open the learner "
               "database\n";
    }
    out.flush();
}

int rekey(const CommandLine& cl, const QString& dataDir, const Settings& settings, int keyringTimeoutMs)
{
    const QString path = DataFolder::storePath(dataDir);
    if (!NewFile::exists(path))
        return refuse(QStringLiteral("store rekey: there is no learner database at %1").arg(path));
    AppLog::instance().openFile(dataDir);
    StoreKeys::Choice current = QCoro::waitFor(
        StoreKeys::choose(path, settings.storePassword, settings.storePasswordChosen, keyringTimeoutMs));
    // Copied before the key is moved into the store, after which current.key cannot be relied on.
    // Empty means the old key was not a keyring entry.
    const QString oldEntry = current.key.kind == KeyKind::Keyring ? current.key.keyringEntry : QString();
    LearnerStore store(path, std::move(current.key));
    // The current key is checked before a new one is asked for or made.
    if (!store.keyKind().ok())
        return refuse(
            QStringLiteral("store rekey: the learner database cannot be used: %1").arg(store.lastError()));

    // With --keyring the new entry exists from here on, so a failed rekey has to remove it again.
    Result<StoreKey> next = newKey(cl.toKeyring, keyringTimeoutMs);
    if (!next)
        return refuse(next.reason().source());
    // After a failure nothing is sealed under the new key, so its keyring entry goes too; the
    // entry's name is read before wipe().
    if (store.rekey(*next) != StoreStatus::Ok) {
        if (next->kind == KeyKind::Keyring)
            QCoro::waitFor(DesktopKeyring::remove(next->keyringEntry, keyringTimeoutMs));
        next->wipe();
        return refuse(QStringLiteral("store rekey: nothing was changed: %1").arg(store.lastError()));
    }
    // The old keyring entry seals nothing any more.
    if (!oldEntry.isEmpty() && oldEntry != next->keyringEntry) {
        // Waits for the rekey to succeed, since until then the old entry opens the database. A
        // failed removal is only a note: the new key is already in force, so the exit code stays
        // 0.
        const DesktopKeyring::Answer removed
            = QCoro::waitFor(DesktopKeyring::remove(oldEntry, keyringTimeoutMs));
        if (!removed.ok) {
            CliOutput::err() << "kovrel: note: the old keyring entry \"" << oldEntry
                             << "\" could not be removed: " << removed.error << Qt::endl;
        }
    }
    tellWhatNext(*next, settings);
    next->wipe();
    return 0;
}

} // namespace

namespace StoreCli {

int run(const CommandLine& cl, const QString& dataDir, const Settings& settings, int keyringTimeoutMs)
{
    AppLog::instance().setEchoToStdout(false);
    for (const QString& fallback : settings.fallbacks)
        CliOutput::err() << "kovrel: note: " << AppLog::oneLine(fallback) << Qt::endl;
    // "rekey" alone runs; "rekey now" is told that rekey takes no other words; "now" is an unknown
    // command.
    const QStringList& words = cl.storeWords;
    if (words.size() == 1 && words.first() == QLatin1String("rekey"))
        return rekey(cl, dataDir, settings, keyringTimeoutMs);
    if (words.isEmpty())
        return refuse(QStringLiteral("store: say rekey\n%1").arg(QLatin1String(kUsage)));
    if (words.first() == QLatin1String("rekey"))
        return refuse(QStringLiteral("store rekey takes no other words\n%1").arg(QLatin1String(kUsage)));
    return refuse(QStringLiteral("store: unknown command %1\n%2")
                      .arg(AppLog::oneLine(words.first()), QLatin1String(kUsage)));
}

} // namespace StoreCli
