#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Tells the user what needs them while nobody watches the window: through the
// desktop's notification service (freedesktop Notifications on the session
// bus), else through the fallback (the tray's message). Each kind has its
// own switch; a kind switched off is not sent at all.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    enum class Kind { RunEnded, CourseFinished, ReloginFailed, PortalAway };
    struct Switches {
        bool runEnded = true;
        bool courseFinished = true;
        bool reloginFailed = true;
        bool portalAway = true;
    };
    // Shows title and body some other way; false when it cannot either.
    using Fallback = std::function<bool(const QString& title, const QString& body)>;

    DesktopNotifier(Switches switches, Fallback fallback, QObject* parent = nullptr);

    // The settings dialog switches kinds on and off while the program runs.
    void setSwitches(Switches switches) { m_switches = switches; }

    // Sends, waiting at most a moment for the service; false when the kind is off.
    bool notify(Kind kind, const QString& title, const QString& body);

signals:
    // The service took it, or the fallback showed it (tests and the log follow this).
    void delivered(Kind kind, bool throughService);

private:
    void fallBack(Kind kind, const QString& title, const QString& body, const QString& why);

    Switches m_switches;
    Fallback m_fallback;
    std::optional<bool> m_markup; // whether the service reads markup in the body; asked once
    bool m_toldFallback = false;
    bool m_toldNothing = false;
};
