#pragma once

#include "core/LogText.h"
#include "history/HistoryStore.h"

#include <QList>
#include <QString>

// What one run of the study history comes to: its courses, its events and
// how much of its time the course being studied moved. Times are portal
// milliseconds since the run began.
struct CourseSummary {
    QString name;
    QString startProgress; // as first read
    QString endProgress; // as last read; "100%" once finished, though the last reading was lower
    // Reached 100%, or (unfinished courses) left the list as the portal does with a finished course.
    bool finished = false;
    qint64 studiedMs = 0; // while it was the course being studied
    // When it finished: its first reading of 100%, or the tick that found it
    // gone from the list (the run's end when the list ran out); -1 while unfinished.
    qint64 finishedAt = -1;
};

struct RunSummary {
    HistoryRun run;
    qint64 durationMs = 0; // to its end, or to the last thing recorded while it has none
    qint64 risingMs = 0; // the share of it in which the current course's progress rose
    QList<CourseSummary> courses;
    QList<HistoryEvent> events;
    QList<HistorySample> samples;
};

namespace HistoryReport {

RunSummary summarize(
    const HistoryRun& run, const QList<HistorySample>& samples, const QList<HistoryEvent>& events);

// Whole percent of the run's time in which the progress rose; -1 for a run of no time.
int risingPercent(const RunSummary& summary);
// "H:MM:SS" of portal time (a leading '-' before the run began).
QString duration(qint64 ms);
// The run's choices in words, as the report command prints them (its words are a contract).
QString choicesText(const QString& choicesJson);
QString modeText(int mode);
QString endText(const HistoryRun& run);

// The same, and an event, as the window shows them: in the interface language.
LogText shownChoices(const QString& choicesJson);
LogText shownEnd(const HistoryRun& run);
LogText shownEventKind(const QString& kind);
LogText shownEventDetail(const HistoryEvent& event);
// An event's time in the window: one from before the run began (the login
// that led to it) reads as the run's start.
QString shownEventTime(qint64 ms);

QString text(const QList<RunSummary>& runs);
// Two tables after each other, an empty line between: the runs' courses, then their events.
QString csv(const QList<RunSummary>& runs);
// `charts`: a PNG image per run (or none), embedded under the run's heading.
QString html(const QList<RunSummary>& runs, const QList<QByteArray>& charts = {});

} // namespace HistoryReport
