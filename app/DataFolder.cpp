/*
 * Works out where the per-user data lives and fills that folder at start-up. path() turns the
 * option into an absolute folder ending in '/', and the other methods rely on that form, since
 * they append file names directly. prepare() makes the folders before it writes the store and the
 * help page, and gathers error texts instead of stopping.
 */
#include "app/DataFolder.h"

#include "app/NewFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

// Kept outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside a namespace.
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
    // Only Failed yields a text; every other outcome gives an empty string, which prepare() takes
    // as success.
    return NewFile::write(target, resource.readAll(), &error) == NewFile::Placed::Failed ? error : QString();
}

} // namespace

QString DataFolder::path(const QString& option)
{
    const QString dir = option.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                               + QStringLiteral("/pelmar/kovrel_201501")
                                         : option;
    return QDir::cleanPath(QDir(dir).absolutePath()) + QLatin1Char('/');
}

void DataFolder::create(const QString& dataDir)
{
    const QStringList parts = QDir::cleanPath(dataDir).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        // "/a/b/" makes "/a", then "/a/b". The path must be absolute, as the leading '/' is put
        // back regardless.
        path += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    }
}

QString DataFolder::storePath(const QString& dataDir) { return dataDir + QStringLiteral("dbase.fgb"); }

QString DataFolder::helpPath(const QString& dataDir) { return dataDir + QStringLiteral("教程.html"); }

QStringList DataFolder::prepare(const QString& dataDir, const QString& storePassword, const QString& mainUrl,
                                LearnerStore::KdfStrength kdf)
{
    create(dataDir);
    QStringList failures;
    QString error;
    if (!LearnerStore::createIfMissing(storePath(dataDir), storePassword, mainUrl, kdf, &error))
        failures << error;
    error = writeHelpPage(helpPath(dataDir));
    if (!error.isEmpty())
        failures << error;
    return failures;
}
