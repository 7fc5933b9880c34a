#include "app/StartupFiles.h"

#include "core/DataFolder.h"
#include "core/NewFile.h"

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
    QStringList failures;
    const QString folder = DataFolder::create(dataDir);
    if (!folder.isEmpty()) {
        for (const QString& file : { DataFolder::storePath(dataDir), DataFolder::helpPath(dataDir) })
            failures << QStringLiteral("无法写入文件 %1：%2").arg(file, folder);
        return failures;
    }
    QString error;
    if (!LearnerStore::createIfMissing(DataFolder::storePath(dataDir), storePassword, homePage, kdf, &error))
        failures << error;
    error = writeHelpPage(DataFolder::helpPath(dataDir));
    if (!error.isEmpty())
        failures << error;
    return failures;
}

} // namespace StartupFiles
