#include "app/StartupFiles.h"

#include "core/DataFolder.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/DesktopKeyring.h"
#include "store/StoreKeys.h"

#include <QFile>

static void initResources()
{
    // The resources live in a static library: without this the linker drops them.
    Q_INIT_RESOURCE(kovrel);
}

namespace {

QString writeHelpPage(const QString& target)
{
    initResources();
    QFile resource(QStringLiteral(":/教程.html"));
    if (!resource.open(QIODevice::ReadOnly))
        return QStringLiteral("帮助文件资源缺失");
    QString error;
    return NewFile::write(target, resource.readAll(), &error) == NewFile::Placed::Failed ? error : QString();
}

} // namespace

namespace StartupFiles {

QStringList prepare(
    const QString& dataDir, const QString& storePassword, const QString& homePage, LearnerStore::KdfStrength kdf)
{
    return prepare(dataDir, StoreKey::fromPassword(storePassword), homePage, kdf);
}

QStringList prepare(
    const QString& dataDir, const StoreKey& newStoreKey, const QString& homePage, LearnerStore::KdfStrength kdf)
{
    QStringList failures;
    const QString folder = DataFolder::create(dataDir);
    if (!folder.isEmpty()) {
        for (const QString& file : { DataFolder::storePath(dataDir), DataFolder::helpPath(dataDir) })
            failures << QStringLiteral("无法写入文件 %1：%2").arg(file, folder);
        return failures;
    }
    QString error;
    if (!LearnerStore::createIfMissing(DataFolder::storePath(dataDir), newStoreKey, homePage, kdf, &error))
        failures << error;
    error = writeHelpPage(DataFolder::helpPath(dataDir));
    if (!error.isEmpty())
        failures << error;
    return failures;
}

Prepared prepareWithKey(const QString& dataDir, const Settings& settings, const QString& homePage,
    int keyringTimeoutMs, LearnerStore::KdfStrength kdf)
{
    const QString path = DataFolder::storePath(dataDir);
    StoreKeys::Choice choice = QCoro::waitFor(
        StoreKeys::choose(path, settings.storePassword, settings.storePasswordChosen, keyringTimeoutMs));
    Prepared prepared;
    prepared.failures = prepare(dataDir, choice.key, homePage, kdf);
    if (choice.fresh) {
        // Another start may have placed its file first: then our entry seals nothing.
        const std::optional<LearnerStore::SealInfo> info = LearnerStore::sealInfo(path);
        if (!info || info->keyringEntry != choice.key.keyringEntry) {
            QCoro::waitFor(DesktopKeyring::remove(choice.key.keyringEntry, keyringTimeoutMs));
            choice.key.wipe();
            if (info)
                choice = QCoro::waitFor(StoreKeys::choose(
                    path, settings.storePassword, settings.storePasswordChosen, keyringTimeoutMs));
        }
    }
    prepared.storeKey = choice.key;
    return prepared;
}

} // namespace StartupFiles
