/*
 * Puts the files a start needs into the data folder: the folder itself, the learner store and the
 * help page. prepare() collects failures as texts and carries on where it can. prepareWithKey()
 * first chooses the key for the store, runs prepare() with it, and then checks that a fresh key is
 * the one the store on disk was sealed with, since two starts may race.
 */
#include "app/StartupFiles.h"

#include "core/DataFolder.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/DesktopKeyring.h"
#include "store/StoreKeys.h"
#include "ui/Language.h"

#include <QFile>

// Stands outside the namespaces because Q_INIT_RESOURCE declares an external function and cannot
// be used inside one.
static void initResources()
{
    // The resources live in a static library: without this the linker drops them.
    Q_INIT_RESOURCE(kovrel);
}

namespace {

// Copies the built-in help page for the language to `target`. The resource is opened first, so a
// missing page fails before the target is touched.
Result<void> writeHelpPage(const QString& target, const QString& language)
{
    initResources();
    QFile resource(Language::page(QStringLiteral("教程.html"), language));
    if (!resource.open(QIODevice::ReadOnly))
        return Failed(LogText(QT_TRANSLATE_NOOP("Log", "帮助文件资源缺失")));
    const Result<NewFile::Placed> written = NewFile::write(target, resource.readAll());
    if (!written)
        return Failed(written.reason());
    return {};
}

} // namespace

namespace StartupFiles {

// Convenience form for a plain password: the key is derived from it and the other overload does
// the work.
QList<LogText> prepare(const QString& dataDir, const QString& storePassword, const QString& homePage,
    LearnerStore::KdfStrength kdf, const QString& language)
{
    return prepare(dataDir, StoreKey::fromPassword(storePassword), homePage, kdf, language);
}

QList<LogText> prepare(const QString& dataDir, const StoreKey& newStoreKey, const QString& homePage,
    LearnerStore::KdfStrength kdf, const QString& language)
{
    QList<LogText> failures;
    const Result<void> folder = DataFolder::create(dataDir);
    // Without a folder neither file can be written, so the list gets one failure for each of them
    // and nothing more is tried.
    if (!folder) {
        // The folder's reason follows as a text of its own, so that it is translated too.
        for (const QString& file : { DataFolder::storePath(dataDir), DataFolder::helpPath(dataDir) })
            failures << LogText::composed(QT_TRANSLATE_NOOP("Log", "无法写入文件 %1："), file)
                    + folder.reason();
        return failures;
    }
    const Result<void> store
        = LearnerStore::createIfMissing(DataFolder::storePath(dataDir), newStoreKey, homePage, kdf);
    // A store that could not be created does not stop the help page; the list may end up with both
    // reasons.
    if (!store)
        failures << store.reason();
    const Result<void> help = writeHelpPage(DataFolder::helpPath(dataDir), language);
    if (!help)
        failures << help.reason();
    return failures;
}

// Blocks until the keyring work is done, as waitFor spins an event loop around each coroutine. The
// caller gets the failures together with the key.
Prepared prepareWithKey(const QString& dataDir, const Settings& settings, const QString& homePage,
    int keyringTimeoutMs, LearnerStore::KdfStrength kdf)
{
    const QString path = DataFolder::storePath(dataDir);
    // The key has to be chosen before prepare(), which seals a new store with it.
    StoreKeys::Choice choice = QCoro::waitFor(
        StoreKeys::choose(path, settings.storePassword, settings.storePasswordChosen, keyringTimeoutMs));
    Prepared prepared;
    prepared.failures = prepare(dataDir, choice.key, homePage, kdf, Language::choose(settings.language));
    if (choice.fresh) {
        // Another start may have placed its file first: then our entry seals nothing.
        const Result<LearnerStore::SealInfo> info = LearnerStore::sealInfo(path);
        // Say two starts both made a fresh key and the other one's file was placed first: sealInfo
        // names the other's entry, so ours is removed from the keyring and its key wiped.
        if (!info || info->keyringEntry != choice.key.keyringEntry) {
            QCoro::waitFor(DesktopKeyring::remove(choice.key.keyringEntry, keyringTimeoutMs));
            choice.key.wipe();
            // With a readable store in place, choosing again picks the key by what is now on disk.
            // If its seal cannot be read, there is nothing to choose by.
            if (info)
                choice = QCoro::waitFor(StoreKeys::choose(
                    path, settings.storePassword, settings.storePasswordChosen, keyringTimeoutMs));
        }
    }
    prepared.storeKey = choice.key;
    return prepared;
}

} // namespace StartupFiles
