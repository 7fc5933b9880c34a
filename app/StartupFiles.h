#pragma once

#include "core/LogText.h"
#include "store/LearnerStore.h"

#include <QList>
#include <QString>

struct Settings;

// The files a run needs in its data folder, written from the program's own
// resources when missing; an existing file is never touched.
namespace StartupFiles {

// Creates the missing folders, then dbase.fgb and the help page (in `language`,
// "zh" or "en") when missing. Returns the message of each failed write: start-up
// goes on after a failure. The command line prints their source, the window
// shows them translated.
QList<LogText> prepare(const QString& dataDir, const QString& storePassword, const QString& homePage,
    LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive,
    const QString& language = QStringLiteral("zh"));
QList<LogText> prepare(const QString& dataDir, const StoreKey& newStoreKey, const QString& homePage,
    LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive,
    const QString& language = QStringLiteral("zh"));

// prepare() with the store key chosen first (StoreKeys::choose: the keyring
// for a new file where it answers) and returned for opening the store. Waits
// for the keyring, bounded: for start-up and the command line only. The help
// page is in the language the window takes from `settings` (ui/language, else
// the locale), whether the window or a command writes it first.
struct Prepared {
    QList<LogText> failures;
    StoreKey storeKey;
};
Prepared prepareWithKey(const QString& dataDir, const Settings& settings, const QString& homePage,
    int keyringTimeoutMs, LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);

} // namespace StartupFiles
