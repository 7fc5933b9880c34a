#include "courses/CourseRules.h"

#include "browser/PageBridge.h"
#include "core/TextHelpers.h"
#include "courses/CourseList.h"
#include "courses/CoursePage.h"
#include "courses/StudyCycle.h"
#include "courses/StudySession.h"
#include "portal/LoginFlow.h"

#include <algorithm>

namespace {

// Looks start a timer period apart give or take the event loop's delay, which
// a small time scale magnifies: a look a little early still counts as a tick later.
constexpr qint64 kLookSlackMs = StudyCycle::IntervalMs / 8;

QString fetchedCell(const QList<QStringList>& table, int row, int column)
{
    if (row < 0 || row >= table.size() || column < 0 || column >= table.at(row).size())
        return {};
    return trimControl(table.at(row).at(column));
}

// A fetched document's cells are textContent where the page's are innerText:
// runs of white space may differ, so names compare with them folded.
bool sameName(const QString& a, const QString& b)
{
    return a.simplified() == b.simplified();
}

// What one percent of a course takes at the learner's minutes per course:
// minutes x 60 s / 100.
qint64 percentTimeMs(int minutesPerCourse)
{
    return qint64(std::max(0, minutesPerCourse)) * 600;
}

// A text may stand still half as long again as one percent takes.
qint64 stillPercentMs(int minutesPerCourse)
{
    return percentTimeMs(minutesPerCourse) * 3 / 2;
}

// When a quick look counts a still text as stalled: a player opened after the
// text was noted gets its time from its start.
qint64 quickStallDueAt(const StudySession& session)
{
    return std::max(session.progressSeenAt, session.playerStartedAt)
        + CourseRules::quickStallAfterMs(session.minutesPerCourse);
}

CourseRules::QuickReading progressReading(const QString& progress, const StudySession& session, qint64 now)
{
    using CourseRules::QuickFinding;
    if (progress != session.lastProgress)
        return { QuickFinding::Moved, progress };
    const bool tooLong = now >= quickStallDueAt(session);
    return { tooLong ? QuickFinding::Stalled : QuickFinding::Nothing, progress };
}

} // namespace

namespace CourseRules {

qint64 stallAfterMs(int minutesPerCourse)
{
    return std::max<qint64>(StudyCycle::IntervalMs, stillPercentMs(minutesPerCourse));
}

qint64 quickStallAfterMs(int minutesPerCourse)
{
    if (minutesPerCourse <= 0)
        return stallAfterMs(0) + kQuickLookMs;
    constexpr qint64 kFloorMs = 60000;
    const qint64 percentAndLook = percentTimeMs(minutesPerCourse) + kQuickLookMs;
    return std::max({ kFloorMs, stillPercentMs(minutesPerCourse), percentAndLook });
}

qint64 nextLookMs(const StudySession& session, qint64 now)
{
    qint64 pace = kQuickLookMs;
    const std::optional<int> percent = progressPercent(session.lastProgress);
    if (percent && *percent < 100 && session.minutesPerCourse > 0) {
        // A text is first seen up to one look after it changed, so the course may
        // end a look before this; near begins a look earlier still.
        const qint64 endsBy
            = session.progressSeenAt + (100 - *percent) * percentTimeMs(session.minutesPerCourse);
        if (endsBy - now <= 2 * kQuickLookMs)
            pace = kNearLookMs;
    }
    // A stall is seen when it falls due, not up to a look later. One already
    // due and not acted on (looks held) leaves the pace as it is.
    const qint64 stallDueIn = quickStallDueAt(session) - now;
    if (stallDueIn > 0 && stallDueIn < pace)
        return std::max(stallDueIn, kMinLookMs);
    return pace;
}

bool stalled(const StudySession& session, qint64 now)
{
    return now - session.progressSeenAt + kLookSlackMs >= stallAfterMs(session.minutesPerCourse);
}

bool runOut(int rows)
{
    return rows <= 1;
}

UnfinishedStep unfinishedStep(
    const CourseRow& first, const StudySession& session, bool playerOpen, qint64 now, bool stallSeen)
{
    if (first.name != session.courseName || !playerOpen)
        return UnfinishedStep::Switch;
    if (first.progress != session.lastProgress || !(stallSeen || stalled(session, now)))
        return UnfinishedStep::GoOn;
    return UnfinishedStep::Reopen;
}

ClassDecision classStep(
    const CourseList& list, const StudySession& session, bool playerOpen, qint64 now, bool stallSeen)
{
    const int next = list.nextUnfinished(session.courseIndex);
    if (next < 0)
        return {};
    const QString progress = list.gridCell(next, 1);
    if (next != session.courseIndex || !playerOpen)
        return { ClassStep::Open, next, progress };
    const bool standsStill = progress == session.lastProgress && (stallSeen || stalled(session, now));
    const ClassStep step = standsStill ? ClassStep::Reopen : ClassStep::GoOn;
    return { step, next, progress };
}

QuickReading unfinishedQuick(const FetchedPage& page, const StudySession& session, qint64 now)
{
    if (LoginFlow::showsLoginForm(page.text))
        return { QuickFinding::LoggedOut, {} };
    const int table = CoursePage::courseTableIn(page.tables);
    if (table < 0 || runOut(CoursePage::rowCountIn(page.tables.at(table)))) {
        // The portal's own page without a course left; an error page tells nothing.
        const bool listEmpty = LoginFlow::showsUserGreeting(page.text);
        return { listEmpty ? QuickFinding::Finished : QuickFinding::Nothing, {} };
    }
    const QList<QStringList>& rows = page.tables.at(table);
    if (!sameName(fetchedCell(rows, 2, 0), session.courseName))
        return { QuickFinding::Finished, {} };
    return progressReading(fetchedCell(rows, 2, 4), session, now);
}

QuickReading classQuick(
    const FetchedPage& page, const CourseList& list, const StudySession& session, qint64 now)
{
    if (LoginFlow::showsLoginForm(page.text))
        return { QuickFinding::LoggedOut, {} };
    const int table = CoursePage::courseTableIn(page.tables);
    if (!page.text.contains(QStringLiteral("我的专题班")) || table < 0)
        return {};
    const QList<QStringList>& rows = page.tables.at(table);
    const int row = session.courseIndex + 2;
    // A list that changed its shape is left to the tick, which reads it whole.
    if (row >= CoursePage::rowCountIn(rows)
        || !sameName(fetchedCell(rows, row, 0), list.gridCell(session.courseIndex, 0)))
        return {};
    const QString progress = fetchedCell(rows, row, 4);
    if (progress == QLatin1String("100%"))
        return { QuickFinding::Finished, progress };
    return progressReading(progress, session, now);
}

} // namespace CourseRules
