#pragma once

#include <QString>
#include <QtGlobal>

class CourseList;
struct FetchedPage;
struct StudySession;

// What a study tick does with the courses it reads, decided without a page.
namespace CourseRules {

// A course row as the page shows it.
struct CourseRow {
    QString name;
    QString progress;
};

// Nominal milliseconds a progress text may stand still before its course
// counts as stalled: one study tick, or one and a half times what one percent
// takes at the learner's minutes per course, whichever is longer.
qint64 stallAfterMs(int minutesPerCourse);
// The session's progress text has stood still since it was last seen new
// long enough to call the course stalled, at clock time `now`.
bool stalled(const StudySession& session, qint64 now);

// Unfinished courses: a course table of `rows` rows (two heading rows) has no
// course left to study.
bool runOut(int rows);

enum class UnfinishedStep {
    GoOn, // the current course's progress moved, or has not stood still for long: keep its player
    Reopen, // the current course's progress stood still too long: reopen its player
    Switch, // another course is first, or no player is open: open the first row's course
};
// Unfinished courses: what to do with the first course row.
// `now` is when the look began (clock time, nominal ms); `stallSeen`: a quick
// look has found the text still for its own stall time.
UnfinishedStep unfinishedStep(
    const CourseRow& first, const StudySession& session, bool playerOpen, qint64 now, bool stallSeen = false);

enum class ClassStep {
    Finished, // no ticked course below 100% is left
    GoOn, // the current course's progress moved, or has not stood still for long
    Reopen, // the current course stood still too long: reopen it, then open it once more
    Open, // open the course at `index`
};
struct ClassDecision {
    ClassStep step = ClassStep::Finished;
    int index = -1; // the list row of the course to study
    QString progress; // its progress text
};
// Special class: the first ticked course below 100% from the current one on.
ClassDecision classStep(
    const CourseList& list, const StudySession& session, bool playerOpen, qint64 now, bool stallSeen = false);

// What a quick look between ticks, at a copy of the course list fetched
// aside, finds about the current course.
enum class QuickFinding {
    Nothing, // as before, or nothing readable: the tick will see
    Moved, // its progress text changed
    Finished, // it is done (or no course is left): switch now
    Stalled, // its text has stood still for quickStallAfterMs: reopen now
    LoggedOut, // the portal answered with its login form: log in again now
};
struct QuickReading {
    QuickFinding finding = QuickFinding::Nothing;
    QString progress; // the current course's text, when read
};
constexpr qint64 kQuickLookMs = 30000;
// How long a quick look lets a text stand still, from when it was seen new or
// the player was started if later, before it reopens the course: one and a
// half times what one percent takes, at least one percent and a look (a
// crediting text changes within a percent's time and a heartbeat; the look's
// time covers the heartbeat and a slow list), and never less than a minute.
// Without the learner's minutes, the tick's stall time and one look.
qint64 quickStallAfterMs(int minutesPerCourse);
// Near the expected end of the current course (its percent left at the
// learner's time per percent, from when its text was first seen) looks come
// this often, so that a finished course is left within seconds.
constexpr qint64 kNearLookMs = 5000;
// A look timed to a stall's due moment comes no sooner than this after the last.
constexpr qint64 kMinLookMs = 1000;
// When the next quick look is due, from `now`: kNearLookMs near the end, else
// kQuickLookMs; sooner when the current text falls due to count as stalled.
qint64 nextLookMs(const StudySession& session, qint64 now);
// Unfinished courses: the current course is finished once another heads the list.
QuickReading unfinishedQuick(const FetchedPage& page, const StudySession& session, qint64 now);
// Special class: the current course (its list row) is finished at "100%".
QuickReading classQuick(
    const FetchedPage& page, const CourseList& list, const StudySession& session, qint64 now);

} // namespace CourseRules
