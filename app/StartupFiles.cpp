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
    DataFolder::create(dataDir);
    QStringList failures;
    QString error;
    if (!LearnerStore::createIfMissing(DataFolder::storePath(dataDir), storePassword, homePage, kdf, &error))
        failures << error;
    error = writeHelpPage(DataFolder::helpPath(dataDir));
    if (!error.isEmpty())
        failures << error;
    return failures;
}

} // namespace StartupFiles
