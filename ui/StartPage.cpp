#include "ui/StartPage.h"

#include "ui/Language.h"

#include <QFile>

static void initResources()
{
    // The pages live in a static library: without this the linker drops them.
    Q_INIT_RESOURCE(kovrel);
}

namespace StartPage {

QUrl address()
{
    return QUrl(QStringLiteral("qrc:/start.html"));
}

QString html(
    const QString& homePage, const QString& settingsFile, const QString& portalHost, const QUrl& helpPage)
{
    initResources();
    QFile file(Language::page(QStringLiteral("start.html")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Paths and hosts are the user's own text: escaped, so none of it can become markup.
    return QString::fromUtf8(file.readAll())
        .replace(QStringLiteral("{{homePage}}"), homePage.toHtmlEscaped())
        .replace(QStringLiteral("{{settingsFile}}"), settingsFile.toHtmlEscaped())
        .replace(QStringLiteral("{{portalHost}}"), portalHost.toHtmlEscaped())
        .replace(QStringLiteral("{{helpUrl}}"), helpPage.toString(QUrl::FullyEncoded).toHtmlEscaped());
}

} // namespace StartPage
