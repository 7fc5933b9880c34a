/*
 * Turns the signals of the course automation, its study events and the login flow into rows that
 * go to the history through `m_writer`. `startRun` opens a run, and `m_open` then lets readings
 * and events through until `endRun` or `interrupt` clears it. Rows carry two times: the wall time,
 * and the clock's milliseconds since `m_startedAt`. What happens before a run, a login or the
 * choice to carry on an earlier run, is held in members until `startRun` writes it.
 */
#include "history/HistoryRecorder.h"

#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/NetworkWait.h"
#include "core/TextHelpers.h"
#include "courses/CourseAutomation.h"
#include "courses/CourseList.h"
#include "history/HistoryStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

qint64 wallNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// `LoggedIn` leaves the switch for the empty text at the end; `noteRelogin` asks just for the
// other outcomes.
QString reloginFailure(LoginOutcome outcome)
{
    switch (outcome) {
    case LoginOutcome::LoggedIn:
        break;
    case LoginOutcome::NoLearner:
        return QStringLiteral("the learner could not be read");
    case LoginOutcome::PageFailed:
        return QStringLiteral("the login page did not open");
    case LoginOutcome::NoLoginFields:
        return QStringLiteral("the page had no login form");
    case LoginOutcome::FormStillShown:
        return QStringLiteral("the login form came back");
    case LoginOutcome::NoUserShown:
        return QStringLiteral("no logged-in user was shown");
    }
    return {};
}

} // namespace

HistoryRecorder::HistoryRecorder(HistoryStore& store, const Clock& clock, CourseAutomation& courses,
    LoginFlow& login, const NetworkWait& waits, QObject* parent)
    : QObject(parent)
    , m_writer(store)
    , m_clock(clock)
    , m_courses(courses)
    , m_login(login)
    , m_waits(waits)
{
    connect(&courses, &CourseAutomation::runStarted, this, &HistoryRecorder::startRun);
    // The gave_up event has to come before `endRun`: once that clears `m_open`, `recordEvent`
    // drops what it is given.
    connect(&courses, &CourseAutomation::runEnded, this, [this](RunEnd how) {
        if (how == RunEnd::GaveUp)
            recordEvent(QStringLiteral("gave_up"), {});
        endRun(how == RunEnd::GaveUp ? QStringLiteral("gave_up") : QStringLiteral("ran_out"));
    });
    connect(&courses, &CourseAutomation::runStopped, this,
        [this](const QString& reason) { endRun(QStringLiteral("stopped: ") + reason); });
    StudyEvents& events = courses.events();
    connect(&events, &StudyEvents::coursesRead, this, &HistoryRecorder::recordReadings);
    connect(&events, &StudyEvents::courseReopened, this,
        [this](const QString& name) { recordEvent(QStringLiteral("stall_reopen"), name); });
    connect(&events, &StudyEvents::courseSwitched, this, [this](const QString& from, const QString& to) {
        recordEvent(QStringLiteral("course_switch"), from + QStringLiteral(" → ") + to);
    });
    connect(&events, &StudyEvents::tickFaulted, this,
        [this](const QString& address) { recordEvent(QStringLiteral("fault"), address); });
    connect(&events, &StudyEvents::questionAnswered, this,
        [this](const QString& text) { recordEvent(QStringLiteral("question_answered"), text); });
    connect(&login, &LoginFlow::loggedIn, this, &HistoryRecorder::noteLogin);
    connect(&login, &LoginFlow::reloginEnded, this, &HistoryRecorder::noteRelogin);
}

QString HistoryRecorder::choicesText(
    StudyMode mode, const StudySession& session, const CourseList& list, int netSpeed, bool quickSwitch)
{
    QJsonObject choices { { QStringLiteral("netSpeed"), netSpeed },
        { QStringLiteral("quickSwitch"), quickSwitch } };
    // The class and its courses are stored for mode 2 alone, numbered from 1: a
    // `specialClassIndex` of 0 is written as 1, and ticks on rows 0 and 2 become [1,3].
    if (mode == StudyMode::SpecialClass) {
        choices.insert(QStringLiteral("specialClass"), session.specialClassIndex + 1);
        QJsonArray ticked;
        for (int i = 0; i < list.count(); ++i) {
            if (list.isTicked(i))
                ticked.append(i + 1);
        }
        // With as many ticks as courses the text "all" stands in place of the array, so readers of
        // this JSON must accept both a string and an array here.
        if (ticked.size() == list.count())
            choices.insert(QStringLiteral("courses"), QStringLiteral("all"));
        else
            choices.insert(QStringLiteral("courses"), ticked);
    }
    return QString::fromUtf8(QJsonDocument(choices).toJson(QJsonDocument::Compact));
}

qint64 HistoryRecorder::sinceStart() const
{
    return m_clock.now() - m_startedAt;
}

// The order matters: `m_startedAt` is set before any time is taken from it, and `beginRun` comes
// before the events and readings that belong to the run.
void HistoryRecorder::startRun(StudyMode mode)
{
    // A mode started over a running one: the earlier run ends there.
    if (m_open)
        endRun(QStringLiteral("replaced"));
    const StudySession& session = m_courses.session();
    HistoryRun run;
    run.learner = m_login.currentLearner();
    // These numbers are what `HistoryReport` tests: 1 makes a course that leaves the list count as
    // finished, 2 does not.
    run.mode = mode == StudyMode::SpecialClass ? 2 : 1;
    run.choices = choicesText(
        mode, session, m_courses.courseList(), m_waits.speed(), m_courses.cycle().quickSwitch());
    run.courseList = session.courseListAddress;
    run.startedWall = wallNow();
    m_startedAt = m_clock.now();
    m_open = true;
    m_writer.beginRun(run);
    // The login came before the start, so its time is negative: a login at clock 5000 and a start
    // at 8000 give -3000. It is written when it belongs to the learner of this run.
    if (!m_loginLearner.isEmpty() && m_loginLearner == run.learner)
        m_writer.addEvent({ m_loginWall, m_loginAt - m_startedAt, QStringLiteral("login"), m_loginLearner });
    // Cleared whether it was written or not, so that a later run does not get this login too.
    m_loginLearner.clear();
    // The earlier run is closed here and not in `carryOn`, so it stays open for another resume if
    // no run starts. The reset to 0 keeps the next run from resuming it again.
    if (m_carriedOn > 0) {
        m_writer.endCutShort(m_carriedOn, QStringLiteral("interrupted"));
        m_writer.addEvent(
            { run.startedWall, 0, QStringLiteral("resumed"), QStringLiteral("run %1").arg(m_carriedOn) });
        m_carriedOn = 0;
    }
    // What the start read, as of the start: the first row, or the class's ticked courses.
    if (mode == StudyMode::SpecialClass)
        writeReadings(
            StudyEvents::classReadings(m_courses.courseList(), session.courseIndex), run.startedWall, 0);
    else
        writeReadings({ { session.courseName, session.lastProgress, true } }, run.startedWall, 0);
}

// Sets `m_carriedOn` back to 0, as otherwise a later `startRun` would close the same run again as
// interrupted.
void HistoryRecorder::endCarriedAsRanOut()
{
    if (m_carriedOn <= 0)
        return;
    m_writer.endCutShort(m_carriedOn, QStringLiteral("ran_out"));
    m_carriedOn = 0;
}

void HistoryRecorder::leaveInterrupted(qint64 id)
{
    m_writer.endCutShort(id, QStringLiteral("interrupted"));
}

void HistoryRecorder::interrupt(const QString& reason)
{
    if (!m_open)
        return;
    // Recorded while `m_open` is still true. Clearing the flag without `m_writer.endRun` is what
    // leaves the run without an end, and a stop signal that arrives afterwards finds no open run
    // in `endRun`.
    recordEvent(QStringLiteral("interrupted"), reason);
    AppLog::instance().note(
        QStringLiteral("run %1 is left without an end (%2): kovrel --resume carries it on")
            .arg(m_writer.runId())
            .arg(reason));
    m_open = false;
}

// May be called again for the same run: the first end counts, later ones return at once.
void HistoryRecorder::endRun(const QString& how)
{
    if (!m_open)
        return;
    m_writer.endRun(wallNow(), sinceStart(), how);
    m_open = false;
}

void HistoryRecorder::recordReadings(const QList<CourseReading>& rows)
{
    if (m_open)
        writeReadings(rows, wallNow(), sinceStart());
}

// The rows of one call share a single `wall` and `at`. `HistoryReport` puts readings back into
// ticks by equal `at`, so the time must not be taken anew per row. `startRun` calls this directly
// to date the first readings at 0.
void HistoryRecorder::writeReadings(const QList<CourseReading>& rows, qint64 wall, qint64 at)
{
    QList<HistorySample> samples;
    for (const CourseReading& row : rows)
        samples.append({ wall, at, row.name, row.progress, progressPercent(row.progress), row.current });
    m_writer.addSamples(samples);
}

void HistoryRecorder::recordEvent(const QString& kind, const QString& detail)
{
    if (m_open)
        m_writer.addEvent({ wallNow(), sinceStart(), kind, detail });
}

// Within a run the login is an ordinary event. Outside one it is held for `startRun`, and a newer
// login replaces the one held.
void HistoryRecorder::noteLogin(const QString& learner)
{
    if (m_open) {
        recordEvent(QStringLiteral("login"), learner);
        return;
    }
    m_loginLearner = learner;
    m_loginWall = wallNow();
    m_loginAt = m_clock.now();
}

// Goes through `recordEvent`, so a relogin outside a run leaves no trace in the history.
void HistoryRecorder::noteRelogin(LoginOutcome outcome)
{
    if (outcome == LoginOutcome::LoggedIn)
        recordEvent(QStringLiteral("relogin"), m_login.currentLearner());
    else
        recordEvent(QStringLiteral("relogin_failed"), reloginFailure(outcome));
}
