/*
 * Fetches the course list anew without touching a tab and has CourseRules judge it by the rule of
 * the running mode. StudyCycle calls look() between ticks and during a tick's pause, then decides
 * itself whether note() may write the result to the session.
 */
#include "courses/QuickLook.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "courses/StudySession.h"

namespace {

// Nominal bound of one fetch: a list that takes longer is left to the tick.
constexpr int kFetchBoundMs = 15000;

} // namespace

QuickLook::QuickLook(Workspace workspace, StudySession& session, const CourseList& list)
    : m_ws(workspace)
    , m_session(session)
    , m_list(list)
{
}

QCoro::Task<CourseRules::QuickReading> QuickLook::look(qint64 at)
{
    const QString address = m_session.courseListAddress;
    if (address.isEmpty() || m_session.mode == StudyMode::SingleCourse)
        co_return CourseRules::QuickReading {};
    std::optional<FetchedPage> page;
    try {
        page = co_await m_ws.page.fetchPage(0, address, kFetchBoundMs);
    } catch (const PageError& e) {
        // Tab 0 elsewhere (another origin, no document): the tick takes care of it.
        if (!m_failing)
            AppLog::instance().note(
                &m_ws.tabs, QStringLiteral("quick look: %1").arg(QString::fromUtf8(e.what())));
        // One log note per run of failures: the flag stays set until a fetch ends without a
        // PageError, even one that brought no page.
        m_failing = true;
        co_return CourseRules::QuickReading {};
    }
    m_failing = false;
    if (!page)
        co_return CourseRules::QuickReading {};
    if (m_session.mode == StudyMode::UnfinishedCourses)
        co_return CourseRules::unfinishedQuick(*page, m_session, at);
    co_return CourseRules::classQuick(*page, m_list, m_session, at);
}

void QuickLook::note(const CourseRules::QuickReading& reading, qint64 at)
{
    // Any other finding leaves the session as it is; only a moved text is stored, under the time
    // the look began.
    if (reading.finding == CourseRules::QuickFinding::Moved)
        m_session.noteProgress(reading.progress, at);
}
