#pragma once

#include <QString>
#include <QUrl>

// The built-in page tab 0 shows on a first start: no learner yet and the home
// page out of reach. It says what the program does and where to begin.
namespace StartPage {

// The address the page is shown under (a resource of the program, never the network).
QUrl address();

// The page, in the interface language, with the facts of this installation filled in, each as text.
QString html(
    const QString& homePage, const QString& settingsFile, const QString& portalHost, const QUrl& helpPage);

} // namespace StartPage
