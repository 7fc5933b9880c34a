#pragma once

#include "courses/StudyCycle.h"
#include "courses/StudyEvents.h"
#include "courses/StudySession.h"
#include "history/HistoryWriter.h"
#include "portal/LoginFlow.h"

#include <QObject>
#include <QString>

class Clock;
class CourseAutomation;
class HistoryStore;
class NetworkWait;

// Writes the runs of one window into the study history: the run with its
// choices when it starts, what each tick read, what happened on the way,
// and how it ended. It only listens: a history that cannot be written
// leaves the run as it is, and what it did not take waits to be written.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    HistoryRecorder(HistoryStore& store, const Clock& clock, CourseAutomation& courses, LoginFlow& login,
        const NetworkWait& waits, QObject* parent = nullptr);

    // The run being recorded; 0 when none (or its start is not written yet).
    qint64 runId() const { return m_writer.runId(); }
    // The next run carries on run `id`, which the program did not see to its
    // end: that one ends as interrupted when the next one starts.
    void carryOn(qint64 id) { m_carriedOn = id; }
    qint64 carriedOn() const { return m_carriedOn; }
    // The run being carried on had nothing left to study (its end was not
    // written when it ran out): it ends as ran out, and no run carries it on.
    void endCarriedAsRanOut();
    // Run `id` will not be carried on: it ends as interrupted now.
    void leaveInterrupted(qint64 id);
    // The program is made to end (a shutdown, a session's end) in the middle
    // of the run: it is left without an end, for --resume to carry on.
    void interrupt(const QString& reason);

    // The choices of the running mode as the history keeps them (a JSON object).
    static QString choicesText(
        StudyMode mode, const StudySession& session, const CourseList& list, int netSpeed, bool quickSwitch);

private:
    void startRun(StudyMode mode);
    void endRun(const QString& how);
    void recordReadings(const QList<CourseReading>& rows);
    void writeReadings(const QList<CourseReading>& rows, qint64 wall, qint64 at);
    void recordEvent(const QString& kind, const QString& detail);
    void noteLogin(const QString& learner);
    void noteRelogin(LoginOutcome outcome);
    qint64 sinceStart() const;

    HistoryWriter m_writer;
    const Clock& m_clock;
    CourseAutomation& m_courses;
    LoginFlow& m_login;
    const NetworkWait& m_waits;
    qint64 m_carriedOn = 0;
    bool m_open = false; // a run began and has not ended (even one the file did not take)
    qint64 m_startedAt = 0; // clock time of the run's start
    // The login that preceded the run, written once the run is there.
    QString m_loginLearner;
    qint64 m_loginWall = 0;
    qint64 m_loginAt = 0;
};
