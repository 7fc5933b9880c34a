#pragma once

// How courses calls fail: inside a study step the page calls throw PageError,
// which the step catches and turns into a fault, a retry or the end of the
// run; above this layer a start answers Task<bool> and a run's end comes as
// runEnded or runStopped, never as an exception.

#include "browser/Workspace.h"
#include "courses/DialogAnswers.h"
#include "courses/StudyCycle.h"
#include "courses/StudyEvents.h"
#include "courses/StudySession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class ClassCourseReader;
class CourseList;
class CourseOpener;
class CourseSelectDialog;
class LoginFlow;
class NetSpeedDialog;
class PlayerMonitor;
class PlayerPresence;
class QuickLook;
class SpecialClassDialog;
class SpecialClassStudy;
class StudyDisplay;
class UnfinishedCoursesStudy;
class QWidget;

// The course automation of one window: the study session, the course list
// and its dialogs, the two auto-switch modes, the study cycle (FKTimer) and
// the player monitor (TSTimer).
class CourseAutomation : public QObject {
    Q_OBJECT
public:
    // The dialogs open over `dialogParent`.
    CourseAutomation(Workspace workspace, LoginFlow& login, StudyDisplay& display, QWidget* dialogParent,
        QObject* parent = nullptr);
    ~CourseAutomation() override;

    // Answers for the dialogs when nobody is there to click (script, headless, tests).
    void setAnswers(const DialogAnswers& answers);

    // Auto-switch 1 and 2 as their toolbar buttons start them; true when the mode started.
    QCoro::Task<bool> startUnfinishedCourses();
    QCoro::Task<bool> startSpecialClass();
    QCoro::Task<bool> start(StudyMode mode);
    // A start whose dialogs take `answers`, the standing answers again after it:
    // the command line answers the scripted start, not a later press of a button.
    QCoro::Task<bool> startAnswered(StudyMode mode, DialogAnswers answers);
    // The same, on its own, for a button: errors go to the log.
    void startFromButton(StudyMode mode);
    // The last auto-switch 2 start did not start because every chosen course was at 100%.
    bool chosenCoursesAllFinished() const;

    // An auto-switch mode started and has neither ended nor been stopped.
    bool isStudying() const { return m_studying; }
    // Stops the running mode's timers where they are and logs why; nothing is closed.
    void stop(const QString& reason);

    const StudySession& session() const { return m_session; }
    CourseList& courseList() { return *m_list; }
    StudyCycle& cycle() { return *m_cycle; }
    PlayerMonitor& monitor() { return *m_monitor; }
    PlayerPresence& presence() { return *m_presence; }
    // What the run goes through, for its record.
    StudyEvents& events() { return m_events; }

signals:
    // An auto-switch mode started its run.
    void runStarted(StudyMode mode);
    // The run came to its end: auto-switch 1 ran out of courses, auto-switch 2
    // found no chosen course below 100%, or the portal stayed faulty too long.
    void runEnded(RunEnd how);
    // The run was stopped before its end (a signal, the window closed).
    void runStopped(const QString& reason);
    // Studying went off (a run ended or was stopped).
    void settled();

private:
    QCoro::Task<bool> startOver(StudyMode mode);
    void endRun(RunEnd how);
    // A run is on: the tabs' pages are kept visible for as long as it is.
    void setStudying(bool studying);

    Workspace m_ws;
    LoginFlow& m_login;
    StudyDisplay& m_display;
    StudySession m_session;
    DialogAnswers m_answers;
    StudyEvents m_events;
    std::unique_ptr<CourseList> m_list;
    // Children of the main window, which may go first at shutdown.
    QPointer<SpecialClassDialog> m_specialClassDialog;
    QPointer<CourseSelectDialog> m_courseDialog;
    QPointer<NetSpeedDialog> m_netSpeedDialog;
    std::unique_ptr<CourseOpener> m_opener;
    std::unique_ptr<ClassCourseReader> m_reader;
    std::unique_ptr<UnfinishedCoursesStudy> m_unfinishedCourses;
    std::unique_ptr<SpecialClassStudy> m_specialClass;
    std::unique_ptr<QuickLook> m_quickLook;
    std::unique_ptr<StudyCycle> m_cycle;
    std::unique_ptr<PlayerPresence> m_presence;
    std::unique_ptr<PlayerMonitor> m_monitor;
    bool m_studying = false;
};
