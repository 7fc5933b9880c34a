#pragma once

#include "browser/PageSteps.h"
#include "browser/Workspace.h"
#include "courses/CheckReport.h"
#include "courses/CoursePage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CourseList;
class LoginFlow;
class StudyDisplay;
struct StudySession;

// What the check walks: the learner, how a script reaches the course list,
// and, for a special class, its number as the special-class dialog shows it.
struct CheckOptions {
    QString learner;
    QString openUrl;
    QStringList clicks;
    int specialClass = 0; // 1..5; 0 walks the list of unfinished courses
};

// The portal check: walks the portal once the way a run would (login, the
// course list, a special class, one player) and says at each step what a run
// relies on and what the page showed. A failed step leaves the page analysis
// of the page it failed on in the dump folder; the steps after it are not
// walked. Nothing is submitted but the login form and nothing clicked but the
// links a run clicks; the one player it opens is closed again.
class PortalCheck : public QObject {
    Q_OBJECT
public:
    PortalCheck(Workspace workspace, LoginFlow& login, StudyDisplay& display, QString portalHost,
        QString dumpFolder, QObject* parent = nullptr);
    ~PortalCheck() override;

    // The steps in walking order, none walked yet.
    static CheckReport planned(int specialClass);
    bool running() const { return m_running; }
    QCoro::Task<CheckReport> run(CheckOptions options);
    // Ends the check under way after the step it is at (a wait ends at once;
    // a login goes on to its end); the steps after it are not walked and its
    // player is closed as always.
    void cancel();

signals:
    // A line is decided: held, failed or (after a failure) not walked. `number` counts from 1.
    void lineDecided(const CheckLine& line, int number, int total);
    // The check ended, its player closed.
    void settled();
    void cancelRequested();

private:
    struct Course {
        int row = 2; // its row in the course table
        int link = -1; // its "播放" link's number
        QString name;
        QString progress;
    };

    QCoro::Task<> walk(CheckOptions options);
    QCoro::Task<bool> loginSteps(QString learner);
    QCoro::Task<bool> reachPage(CheckOptions options);
    QCoro::Task<bool> classSteps(int specialClass);
    QCoro::Task<std::optional<Course>> tableSteps();
    QCoro::Task<bool> playerSteps(Course course);
    QCoro::Task<bool> progressStep(Course course);
    QCoro::Task<QStringList> missingLoginFields();
    QCoro::Task<LogText> headingsFound();

    // Decides the next step of the plan; a failed one gets the analysis of `tab`'s page.
    QCoro::Task<bool> decide(const char* key, bool held, LogText found, int tab);
    QCoro::Task<QString> writeDump(QString key, int tab);
    // A wait that a cancel ends early.
    QCoro::Task<> pause(int nominalMs);
    void preventRest();

    Workspace m_ws;
    LoginFlow& m_login;
    StudyDisplay& m_display;
    PageSteps m_steps;
    CoursePage m_page;
    const QString m_dumpFolder;
    std::unique_ptr<StudySession> m_session;
    std::unique_ptr<CourseList> m_list;
    CheckReport m_report;
    int m_next = 0; // the step to decide next
    bool m_running = false;
    bool m_cancelled = false;
};
