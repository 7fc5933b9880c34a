#pragma once

#include "core/CertificateTrust.h"
#include "core/Result.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// The INI settings file ($XDG_CONFIG_HOME/pelmar/kovrel.ini or --config).
// Values that do not parse fall back to their defaults with a log line.
struct Settings {
    // Until the user sets it, the host is a name that resolves nowhere.
    static QString placeholderHost() { return QStringLiteral("portal.veltrano.example"); }
    QString portalHost = placeholderHost();
    QString updateHost; // empty: no update check
    QString updatePath = QStringLiteral("/update.html");
    QString storePassword = builtInStorePassword();
    // store/password or KOVREL_DB_PASSWORD is set: a new learner database is
    // sealed under that password rather than a key in the desktop keyring.
    bool storePasswordChosen = false;
    QString captionSuffix = QStringLiteral("kovrel");
    QString makerPage;
    // The interface language: "zh", "en", or empty for the system's locale.
    QString language;
    double timeScale = 1.0;
    // Where these values were read from (or would be): the start page names it.
    QString filePath = defaultPath();
    // Portal minutes of consecutive faulty study ticks before a run is given up.
    int giveUpMinutes = 30;
    // Between study ticks, look at the current course every 30 portal seconds.
    bool quickSwitch = false;
    // player/mute: silence the pages' sound; unset, headless runs are silent
    // and windowed ones are not.
    std::optional<bool> muteMedia;
    // player/answerQuestions, player/presenceButtons: answer the player's own
    // "still there?" question with a button that says one of these texts.
    bool answerQuestions = true;
    QStringList presenceButtons = defaultPresenceButtons();
    // portal/trustedCertificates: "host fingerprint" pairs the user trusts
    // although the engine refuses them (self-signed, expired, another name).
    CertificateTrust trustedCertificates;
    // ui/panelPosition "x,y": where the user put the study panel, from the
    // top left of the page under the tab titles; unset, the panel keeps to its own place.
    std::optional<QPoint> panelPlace;
    // Desktop notices (notify/...), each kind on its own switch.
    struct Notify {
        bool runEnded = true;
        bool courseFinished = true;
        bool reloginFailed = true;
        bool portalAway = true;
        int portalAwayMinutes = 10; // portal minutes of a faulty course list before telling
    } notify;

    // What fell back to its default, one text per key (also logged).
    QStringList fallbacks;

    static QString defaultPath();
    static QStringList defaultPresenceButtons();
    // A list setting's texts: commas (also "，") part them, blanks around go.
    static QStringList textList(const QString& text);
    // The store password a file is sealed under when the user chose none.
    static QString builtInStorePassword() { return QStringLiteral("KTV#(^((*(#"); }
    // A host name or address with an optional :port, nothing else.
    static bool plausibleHost(const QString& host);
    // Reads `path`; a missing file gives the defaults. KOVREL_DB_PASSWORD
    // overrides the store password. A file that is there but cannot be read,
    // or is not a regular file, fails: it may hold the store password, and
    // the defaults would open or create the store under another.
    static Result<Settings> load(const QString& path);
    // Takes KOVREL_DB_PASSWORD out of the environment, for load() alone:
    // the processes the program starts (the web engine's, which run the
    // portal's pages) do not inherit it. Called once, before any starts.
    static void takePasswordFromEnvironment();

    // Writes portal/trustedCertificates into the file at `path`, keeping the
    // rest; fails when the file cannot be written.
    static Result<void> saveTrustedCertificates(const QString& path, const CertificateTrust& trust);
    // Writes ui/panelPosition the same way.
    static Result<void> savePanelPlace(const QString& path, const QPoint& place);

    QString portalIndexUrl() const; // "http://" + host + "/portal/index.action"
};
