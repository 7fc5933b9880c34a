/*
 * Decides between Chinese and English and puts the matching translators and default locale in
 * place. choose() only decides; install() changes the application and records the outcome in
 * `installed`. current() reads that back, and page() takes it as its default language, so both
 * follow install() and not the setting.
 */
#include "ui/Language.h"

#include "core/AppLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString installed = QStringLiteral("zh");

// The translator belongs to the application, because Qt uses it for as long as it is installed;
// one that fails to load is deleted at once.
bool installQt(const QLocale& locale)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    AppLog::instance().note(
        QStringLiteral("Qt's translations for %1 (qtbase) were not found").arg(locale.name()));
    return false;
}

} // namespace

QString Language::choose(const QString& setting, const QStringList& userLanguages)
{
    if (setting == QLatin1String("zh") || setting == QLatin1String("en"))
        return setting;
    // The user's order decides: fr-FR, en-US, zh-CN gives "en", as fr matches nothing and en comes
    // before zh.
    for (const QString& wanted : userLanguages) {
        if (wanted.startsWith(QLatin1String("zh")))
            return QStringLiteral("zh");
        if (wanted.startsWith(QLatin1String("en")))
            return QStringLiteral("en");
    }
    return QStringLiteral("zh");
}

bool Language::install(const QString& language)
{
    // Reset first, so that current() says "zh" when the English file does not load.
    installed = QStringLiteral("zh");
    if (language != QLatin1String("en")) {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        return installQt(QLocale(QLocale::Chinese, QLocale::China));
    }
    // The web engine takes its own language (error pages, menus) from the default locale when it starts.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/kovrel_en.qm"))) {
        delete translator;
        AppLog::instance().note(QStringLiteral("the English translation (kovrel_en.qm) was not found"));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = QStringLiteral("en");
    return true;
}

QString Language::current()
{
    return installed;
}

QString Language::page(const QString& name, const QString& language)
{
    return language == QLatin1String("en") ? QStringLiteral(":/en/") + name : QStringLiteral(":/") + name;
}
