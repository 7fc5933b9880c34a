#pragma once

#include <QString>

// The INI settings file ($XDG_CONFIG_HOME/pelmar/kovrel.ini or --config).
// Values that do not parse fall back to their defaults with a log line.
struct Settings {
    QString portalHost = QStringLiteral("portal.veltrano.example");
    QString updateHost;                       // empty: no update check
    QString updatePath = QStringLiteral("/update.html");
    QString storePassword = QStringLiteral("KTV#(^((*(#");
    QString captionSuffix = QStringLiteral("kovrel");
    QString makerPage;
    double timeScale = 1.0;
    // Where these values were read from (or would be): the start page names it.
    QString filePath = defaultPath();
    // Portal minutes of consecutive faulty study ticks before a run is given up.
    int giveUpMinutes = 30;

    static QString defaultPath();
    // Reads `path`; a missing file gives the defaults. KOVREL_DB_PASSWORD
    // overrides the store password.
    static Settings load(const QString& path);

    QString portalIndexUrl() const;   // "http://" + host + "/portal/index.action"
    QString portalLoginUrl() const;   // "http://" + host + "/portal/login.action"
};
