#pragma once

#include "browser/Workspace.h"
#include "courses/CourseRules.h"
#include "courses/StudyModeRun.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class LoadWatch;
class LoginFlow;
class QuickLook;
struct StudySession;

// How a run came to its end.
enum class RunEnd {
    RanOut, // no course is left to study
    GaveUp, // the portal stayed faulty for the give-up time
};

// FKTimer and its tick: reload the course list, log in again when the portal
// logged the learner out, then let the running mode keep its course moving.
// A tick that falls due while one runs is skipped, never run alongside it.
// With quick switching on, a quick look every 30 s between ticks (every 5 s
// near the current course's end) acts at once on what cannot wait for the
// next tick; the ticks run as always, save that looks go on during a tick's
// minute on the list and end it once the current course is done.
class StudyCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 240000;
    static constexpr int DefaultGiveUpMs = 30 * 60000;

    StudyCycle(Workspace workspace, LoginFlow& login, const StudySession& session,
        StudyModeRun& unfinishedCourses, StudyModeRun& specialClass, QuickLook& quickLook,
        QObject* parent = nullptr);

    // Quick switching (off by default): follows the cycle on and off.
    void setQuickSwitch(bool on);
    bool quickSwitch() const { return m_quickSwitch; }

    // Nominal time of consecutive faulty ticks after which the run is given up.
    void setGiveUpMs(int nominalMs) { m_giveUpMs = nominalMs; }

    // On from off starts the interval anew; on while on keeps it counting.
    void switchOn();
    // Also forgets any faults seen: a new run starts with none.
    void switchOff();
    bool isOn() const { return m_timer.isActive(); }
    // A tick, or a quick look, is under way (both use what the cycle holds).
    bool tickRunning() const { return m_busy || m_looking; }

    // One tick, as the timer runs it (a tick that is already running is not joined).
    QCoro::Task<> tick();
    // One quick look, as its timer runs it: never while a tick runs, and a
    // tick that begins meanwhile has the last word.
    QCoro::Task<> quickLook();

signals:
    void runEnded(RunEnd how);
    // A tick could not read its courses or open one; `address` is what tab 0 showed.
    void tickFaulted(const QString& address);
    // A tick could not read its courses; `lastedMs` (portal time) since the
    // first faulty tick of this spell, 0 for the first.
    void faultLasts(qint64 lastedMs);
    // A re-login after the portal logged the learner out did not log in.
    void reloginFailed();
    // A look during a tick's minute on the list found the current course done.
    void finishSeenInPause();
    // A tick or a quick look ended (emitted as its frame unwinds: receivers only take note).
    void settled();

private:
    void onTimer();
    void onQuickTimer();
    void startLooks();
    // Looks come more often near the current course's expected end.
    void paceLooks();
    StudyModeRun* runningMode() const;
    // A tick started by a quick look: the list is reloaded without the fixed wait.
    QCoro::Task<> quickTick(StudyModeRun& mode, CourseRules::QuickFinding why);
    void finishTick(TickOutcome outcome);
    QCoro::Task<bool> reloadAndCheckLogin(StudyModeRun& mode, bool fixedWait);
    // The tick's minute on the list; true when a look cut it short.
    QCoro::Task<bool> pauseOnList();
    QCoro::Task<bool> relogin(StudyModeRun& mode, QString courseList);
    std::unique_ptr<LoadWatch> returnToCourseList(const QString& address);
    // True when the faults have lasted the give-up time.
    bool faultLastsTooLong();

    Workspace m_ws;
    LoginFlow& m_login;
    const StudySession& m_session;
    StudyModeRun& m_unfinishedCourses;
    StudyModeRun& m_specialClass;
    QuickLook& m_quickLook;
    QTimer m_timer;
    QTimer m_quickTimer;
    bool m_busy = false;
    bool m_quickSwitch = false;
    bool m_looking = false;
    bool m_pausing = false; // a timed tick waits its minute on the list
    int m_ticksBegun = 0;
    // When the list the running tick reads was asked for: the progress it
    // reads dates from then, not from a cut minute's start.
    qint64 m_listAskedAt = 0;
    // Until the next timed tick, looks only note progress: after a quick tick
    // that failed (a list or a player that would fail again every 30 s), and
    // after a failed re-login (a wrong password is not tried more often than the ticks try it).
    bool m_looksHeld = false;
    int m_giveUpMs = DefaultGiveUpMs;
    std::optional<qint64> m_faultSince; // clock time of the first faulty tick; none while the ticks go well
};
