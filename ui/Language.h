#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The interface language, chosen once at start-up before any window: `ui/language`
// ("zh", "en"), else the system's locale. Chinese is the source language, so it
// needs no translation of its own; Qt's standard texts follow the same choice.
namespace Language {

// "zh" or "en": what `setting` (ui/language) asks for, else the first of the
// user's languages that the program speaks, else the source language.
QString choose(const QString& setting, const QStringList& userLanguages = QLocale::system().uiLanguages());
// Installs the translations of `language` ("zh" or "en"); false when one was not found.
bool install(const QString& language);
// The language install() put in place: "en" once the English translation is
// installed, else "zh" (also before any install, as on the command line).
QString current();

// The resource path of one of the program's pages (":/start.html") in
// `language`: the English pages are the same names under ":/en/". Chosen by
// name rather than by Qt's locale-picked resources, which would follow the
// system's locale wherever install() has not run.
QString page(const QString& name, const QString& language = current());

} // namespace Language
