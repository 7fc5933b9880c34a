#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the player's frame opens its "播放" window: a plain target=_blank link or
// a script that calls window.open.
enum class OpenBy { Alternate, Blank, Script };

struct ScenarioCourse {
    QString name;
    double requiredMinutes = 30;
    int startPercent = 0;
    OpenBy openBy = OpenBy::Alternate;
    // Which start links the player's frame offers: "play", "enter", "text".
    QStringList startLinks { QStringLiteral("play"), QStringLiteral("enter"), QStringLiteral("text") };
    bool flashMarker = false; // id=myFlash instead of the two intro sections
    bool objectFirst = false; // an <object> before the player's iframe
    int stallAtPercent = -1; // crediting stops from this progress on; -1 never
    bool playLink = true; // its row's "播放" is a link (else the bare word)
    // How the player guards against unattended study, as many real ones do.
    struct Guards {
        // Credits a heartbeat only while its audible medium plays (its start links call play()).
        bool media = false;
        // Its start links and its question's button act only on a trusted (real) click.
        bool trusted = false;
        // Credits only heartbeats sent while its page is visible.
        bool visible = false;
        // Its medium pauses when the page is hidden or loses focus (implies media).
        bool pause = false;
        // Every this many portal minutes it asks "您还在学习吗？" in the page and
        // credits nothing until the button (questionButton) is clicked; 0 never.
        double questionMinutes = 0;
        QString questionButton = QStringLiteral("继续学习");
    } guards;
};

struct ScenarioClass {
    QString name;
    std::vector<ScenarioCourse> courses;
};

struct ScenarioUser {
    QString account;
    QString password;
    QString displayName;
    std::vector<ScenarioCourse> courses; // the unfinished-courses list, in list order
    std::vector<ScenarioClass> classes;
};

// A page script dialog raised when a page whose path matches is loaded.
struct DialogFault {
    QString path;
    QString kind; // "alert", "confirm", "open" or "close"
    QString text;
    int times = 0; // 0: every time
};

struct SlowFault {
    QString path;
    int delayMs = 0; // nominal (simulated) milliseconds
};

struct ErrorFault {
    QString path;
    int status = 500;
    int times = 0; // 0: every time
};

struct UpdatePage {
    QString path = QStringLiteral("/update.html");
    QString date = QStringLiteral("2016-7-18");
    QString encoding = QStringLiteral("utf-8"); // or "gb18030"
};

// The names and texts of the portal's pages that kovrel relies on; a scenario
// changes one to play a portal that renamed it.
struct PageLook {
    QString accountField = QStringLiteral("loginName"); // id and name of the login form's account input
    bool greeting = true; // logged-in pages greet the user
    QString courseHeading = QStringLiteral("课件名称"); // first heading of every course table
};

struct Scenario {
    std::vector<ScenarioUser> users;
    double sessionMinutes = 0; // 0: sessions never expire
    double heartbeatSeconds = 5; // simulated seconds between player heartbeats
    // Where the login form posts; a failed login answers there with the form.
    QString loginAction = QStringLiteral("/portal/login.action");
    // The player's frame (with its start, heartbeat and image paths) served
    // from a second port on 127.0.0.1, another origin than the portal's.
    bool playerFrameElsewhere = false;
    PageLook look;
    std::vector<DialogFault> dialogs;
    std::vector<SlowFault> slow;
    std::vector<ErrorFault> errors;
    UpdatePage update;

    static std::optional<Scenario> fromJson(const QByteArray& json, QString* error);
    // The built-in demo; users 2..N are copies of the first with their own
    // account ("demo2", password "demo2") and display name ("演示学员2").
    static Scenario demo(int users = 1);
};
