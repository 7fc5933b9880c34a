#pragma once

// How history calls fail: recording must never stop a run, so a write answers
// bool and keeps its why in error(), logged once; a read gives what it could
// with error() set. RunResume, asked once before a start, returns Result.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// One study run as the history keeps it. Times: `wall` in milliseconds since
// the epoch, `at` in portal milliseconds (the clock's nominal time) since
// the run began, so that a run at a small time scale still reads as hours.
struct HistoryRun {
    qint64 id = 0;
    QString learner;
    int mode = 0; // 1 unfinished courses, 2 special class
    QString choices; // JSON object: specialClass, courses, netSpeed, quickSwitch
    QString courseList; // the address the run read its courses from
    qint64 startedWall = 0;
    qint64 endedWall = 0; // 0 while the run has no end
    qint64 endedAt = 0;
    QString how; // how it ended; empty while it has none

    bool ended() const { return !how.isEmpty(); }
};

struct HistorySample {
    qint64 wall = 0;
    qint64 at = 0;
    QString course;
    QString progressText;
    std::optional<int> progress; // the text's number, when it has one
    bool current = false; // the course the run was studying
};

struct HistoryEvent {
    qint64 wall = 0;
    qint64 at = 0;
    QString kind; // login, relogin, relogin_failed, stall_reopen, course_switch, question_answered, fault,
                  // gave_up
    QString detail;
};

// history.sqlite in the data folder. Recording never stops or slows a run:
// a file that cannot be written is logged once and the run goes on without
// it; a damaged or foreign file is set aside under a new name and a new
// one is started. Every write is a transaction of its own in WAL mode, so a
// killed process loses at most what it had not yet written.
class HistoryStore {
public:
    enum class Access {
        Record, // creates a missing file and sets a bad one aside
        Read, // reads what is there, changes nothing
    };

    HistoryStore(QString path, Access access);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    static QString pathIn(const QString& dataDir); // dataDir + "history.sqlite"

    // Opens the file at the first use; false (and `error()`) when it cannot be used.
    bool open();
    QString error() const;
    // Where the last bad file was set aside; empty when none was.
    QString setAsidePath() const;

    // 0 when the run could not be written.
    qint64 beginRun(const HistoryRun& run);
    // Each write: false when the file did not take it (a lock held too long,
    // a full disk, a bad file); error() says why.
    bool addSamples(qint64 run, const QList<HistorySample>& samples);
    bool addEvent(qint64 run, const HistoryEvent& event);
    bool endRun(qint64 run, qint64 wall, qint64 at, const QString& how);
    // Gives a run the program did not see to its end (killed, crashed) the
    // end `how`, at the last thing recorded of it; a run that has an end keeps it.
    bool endCutShort(qint64 run, const QString& how);

    // Runs in the order they began, of one learner or (empty) of all.
    QList<HistoryRun> runs(const QString& learner = {});
    QList<HistorySample> samples(qint64 run);
    QList<HistoryEvent> events(qint64 run);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
