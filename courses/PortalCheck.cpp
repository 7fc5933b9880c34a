#include "courses/PortalCheck.h"

#include "browser/PageBridge.h"
#include "browser/PageDump.h"
#include "browser/PageDumpLines.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/NewFile.h"
#include "courses/ClassCourseReader.h"
#include "courses/CourseList.h"
#include "courses/CourseOpener.h"
#include "courses/CourseRules.h"
#include "courses/PlayerMarkers.h"
#include "courses/QuickLook.h"
#include "courses/StudyCycle.h"
#include "courses/StudySession.h"
#include "portal/LoginFlow.h"

#include <QCoro/QCoroSignal>

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The check waits for the progress text as long as a run would before it
// calls the course stalled at the earliest: two study ticks.
constexpr int kProgressTicks = 2;
// Texts from the page are cut to this in a line: enough to recognise them.
constexpr int kShownChars = 60;

// Outside the coroutines: GCC 12 cannot build an initializer list inside a co_await expression.
FramePath firstFrame()
{
    return FramePath(1, 0);
}

QStringList loginFields()
{
    return { QStringLiteral("loginName"), QStringLiteral("pass") };
}

QString shortened(const QString& text)
{
    const QString flat = AppLog::oneLine(text.simplified());
    return flat.size() > kShownChars ? flat.left(kShownChars) + QStringLiteral("…") : flat;
}

CheckLine planned(const char* key, const char* step, LogText expected)
{
    CheckLine line;
    line.key = QString::fromLatin1(key);
    line.step = LogText(step);
    line.expected = std::move(expected);
    return line;
}

bool isPercent(const QString& text)
{
    static const QRegularExpression percent(QStringLiteral("^\\d{1,3}%$"));
    return percent.match(text).hasMatch();
}

} // namespace

PortalCheck::PortalCheck(Workspace workspace, LoginFlow& login, StudyDisplay& display, QString portalHost,
    QString dumpFolder, QObject* parent)
    : QObject(parent)
    , m_ws(workspace)
    , m_login(login)
    , m_display(display)
    , m_steps(workspace.tabs, workspace.page, std::move(portalHost))
    , m_page(workspace.page)
    , m_dumpFolder(std::move(dumpFolder))
{
}

PortalCheck::~PortalCheck() = default;

CheckReport PortalCheck::planned(int specialClass)
{
    const LogText reached(QT_TRANSLATE_NOOP("Log", "登陆后打开（--open）或点到（--click）的网页"));
    QList<CheckLine> lines {
        ::planned("address", QT_TRANSLATE_NOOP("Log", "打开登陆网址"),
            LogText(QT_TRANSLATE_NOOP("Log", "学员的登陆网址能打开"))),
        ::planned("login-fields", QT_TRANSLATE_NOOP("Log", "登陆口"),
            LogText(QT_TRANSLATE_NOOP("Log", "输入框 loginName 和 pass"))),
        ::planned("login", QT_TRANSLATE_NOOP("Log", "提交登陆"),
            LogText(QT_TRANSLATE_NOOP("Log", "提交后不再显示登陆口（“用户名”和“密   码”或“登 录”）"))),
        ::planned("greeting", QT_TRANSLATE_NOOP("Log", "问候语"),
            LogText(QT_TRANSLATE_NOOP("Log", "“退出系统”…“欢迎您:”姓名“个人中心”…“每年规定总学时”"))),
    };
    if (specialClass > 0) {
        lines << ::planned("page", QT_TRANSLATE_NOOP("Log", "专题班列表网页"), reached)
              << ::planned("classes", QT_TRANSLATE_NOOP("Log", "“我的专题班”"),
                     LogText(QT_TRANSLATE_NOOP("Log", "网页中有“我的专题班”")))
              << ::planned("class-link", QT_TRANSLATE_NOOP("Log", "专题班的“进入”链接"),
                     LogText::composed(QT_TRANSLATE_NOOP("Log", "第 %1 个“进入”链接（第 %2 个专题班）"),
                         QString::number(specialClass + 1), QString::number(specialClass)))
              << ::planned("class-page", QT_TRANSLATE_NOOP("Log", "进入专题班"),
                     LogText(QT_TRANSLATE_NOOP("Log", "点击“进入”后专题班在新窗口中打开")));
    } else {
        lines << ::planned("page", QT_TRANSLATE_NOOP("Log", "课程列表网页"), reached);
    }
    lines << ::planned("course-table", QT_TRANSLATE_NOOP("Log", "课程表格"),
        LogText(QT_TRANSLATE_NOOP("Log", "第 2 行第 1 格为“课件名称”的表格")))
          << ::planned("columns", QT_TRANSLATE_NOOP("Log", "表格的列"),
                 LogText(QT_TRANSLATE_NOOP("Log", "第 2 行第 5 列为“学习进度”")))
          << ::planned("course-rows", QT_TRANSLATE_NOOP("Log", "课程行"),
                 LogText(QT_TRANSLATE_NOOP("Log", "第 3 行起每行一门课程，第 5 列为进度（如 35%）")))
          << ::planned("play-links", QT_TRANSLATE_NOOP("Log", "“播放”链接"),
                 LogText(QT_TRANSLATE_NOOP("Log", "每门课程一个文字为“播放”的链接")))
          << ::planned("player", QT_TRANSLATE_NOOP("Log", "课程播放器"),
                 LogText(QT_TRANSLATE_NOOP("Log", "点击第一门未学完课程的“播放”后在第二个标签中打开")))
          << ::planned("player-frame", QT_TRANSLATE_NOOP("Log", "播放器的框架"),
                 LogText(QT_TRANSLATE_NOOP("Log", "第一个嵌入对象是可读的框架（任何来源）")))
          << ::planned("player-markers", QT_TRANSLATE_NOOP("Log", "播放器标记"),
                 LogText(QT_TRANSLATE_NOOP("Log",
                     "框架中有“教师简介”和“课程简介”或“id=myFlash”，"
                     "或网页中有“是否退出正在观看的课件”")))
          << ::planned("start-links", QT_TRANSLATE_NOOP("Log", "开始学习的链接"),
                 LogText(QT_TRANSLATE_NOOP(
                     "Log", "框架中有 images/play.png、images/enter-gray.gif 或“进入课程”链接")))
          << ::planned("progress", QT_TRANSLATE_NOOP("Log", "学习进度走动"),
                 LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 分钟（两个学习周期）内进度变化"),
                     QString::number(kProgressTicks * StudyCycle::IntervalMs / 60000)));
    return CheckReport(lines);
}

QCoro::Task<CheckReport> PortalCheck::run(CheckOptions options)
{
    m_running = true;
    m_cancelled = false;
    m_report = planned(options.specialClass);
    m_next = 0;
    m_session = std::make_unique<StudySession>();
    m_list = std::make_unique<CourseList>();
    // The player studies as in a run: its pages count as shown whatever the window does.
    const bool keptVisible = m_ws.tabs.keptVisible();
    m_ws.tabs.setKeptVisible(true);
    if (m_ws.tabs.count() > 1)
        m_ws.tabs.closeSecondTab();
    m_ws.tabs.setCurrentIndex(0);

    std::optional<QString> error;
    try {
        co_await walk(options);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A page that stopped answering fails the step that asked it.
    if (error && m_next < m_report.lines().size()) {
        AppLog::instance().note(&m_ws.tabs, QStringLiteral("portal check: %1").arg(*error));
        const int tab = m_ws.tabs.count() > 1 ? 1 : 0;
        const QByteArray key = m_report.lines().at(m_next).key.toLatin1();
        co_await decide(key.constData(), false, LogText(QT_TRANSLATE_NOOP("Log", "网页没有回应")), tab);
    }
    // The one player the check opened goes again, as a run closes a stalled one.
    if (m_ws.tabs.count() > 1)
        m_ws.tabs.closeSecondTab();
    m_ws.tabs.setKeptVisible(keptVisible);
    preventRest();
    m_running = false;
    emit settled();
    co_return m_report;
}

QCoro::Task<> PortalCheck::walk(CheckOptions options)
{
    if (!co_await loginSteps(options.learner))
        co_return;
    if (!co_await reachPage(options))
        co_return;
    if (options.specialClass > 0 && !co_await classSteps(options.specialClass))
        co_return;
    const std::optional<Course> course = co_await tableSteps();
    // After a cancel no player is opened.
    if (!course || m_cancelled)
        co_return;
    if (co_await playerSteps(*course))
        co_await progressStep(*course);
}

QCoro::Task<bool> PortalCheck::loginSteps(QString learner)
{
    // The login itself, as the one-key login does it: the password goes into the form and nowhere else.
    const LoginOutcome outcome = co_await m_login.login(learner);
    if (outcome == LoginOutcome::NoLearner)
        co_return co_await decide(
            "address", false, LogText(QT_TRANSLATE_NOOP("Log", "学员数据库中读不到这个学员")), 0);
    const QString address = m_login.openedAddress();
    if (outcome == LoginOutcome::PageFailed) {
        const WebPage* page = m_ws.tabs.page(0);
        LogText why = page ? page->networkFailure() : LogText();
        if (page && !page->certificateFailure().isEmpty())
            why = LoginFlow::certificateText(page->certificateFailure());
        co_return co_await decide(
            "address", false, LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 打不开："), address) + why, 0);
    }
    co_await decide("address", true, LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 已打开"), address), 0);
    if (m_cancelled)
        co_return false;

    if (outcome == LoginOutcome::NoLoginFields) {
        const QStringList missing = co_await missingLoginFields();
        const LogText found = missing.isEmpty() ? LogText(QT_TRANSLATE_NOOP("Log", "输入框填写不进去"))
                                                : LogText::composed(QT_TRANSLATE_NOOP("Log", "网页中没有 %1"),
                                                    missing.join(QStringLiteral("、")));
        co_return co_await decide("login-fields", false, found, 0);
    }
    co_await decide("login-fields", true, LogText(QT_TRANSLATE_NOOP("Log", "都已找到并填写")), 0);
    if (m_cancelled)
        co_return false;

    if (outcome == LoginOutcome::FormStillShown)
        co_return co_await decide("login", false,
            LogText(QT_TRANSLATE_NOOP("Log", "提交后仍显示登陆口：帐号或密码不对，或网站拒绝了登陆")), 0);
    co_await decide("login", true, LogText(QT_TRANSLATE_NOOP("Log", "提交后登陆口不见了")), 0);
    if (m_cancelled)
        co_return false;

    const std::optional<QString> text = co_await m_ws.page.pageText(0);
    const QString name
        = text && LoginFlow::showsUserGreeting(*text) ? LoginFlow::greetedName(*text).trimmed() : QString();
    if (outcome != LoginOutcome::LoggedIn || name.isEmpty())
        co_return co_await decide("greeting", false,
            LogText(QT_TRANSLATE_NOOP("Log", "网页中没有“退出系统”“个人中心”之间的问候语和姓名")), 0);
    co_return co_await decide(
        "greeting", true, LogText::composed(QT_TRANSLATE_NOOP("Log", "欢迎您:%1"), shortened(name)), 0);
}

QCoro::Task<QStringList> PortalCheck::missingLoginFields()
{
    // Only whether each field is there: its value is dropped unread.
    QStringList missing;
    const QStringList fields = loginFields();
    for (const QString& field : fields) {
        const bool present = (co_await m_ws.page.inputValue(0, field)).has_value();
        if (!present)
            missing << field;
    }
    co_return missing;
}

QCoro::Task<bool> PortalCheck::reachPage(CheckOptions options)
{
    const char* key = "page";
    if (!options.openUrl.isEmpty()) {
        const PageStep opened = co_await m_steps.open(options.openUrl);
        if (opened != PageStep::Done)
            co_return co_await decide(key, false,
                LogText::composed(
                    QT_TRANSLATE_NOOP("Log", "--open %1：网页没有打开"), shortened(options.openUrl)),
                0);
    }
    for (const QString& text : std::as_const(options.clicks)) {
        if (m_cancelled)
            co_return false;
        const PageStep clicked = co_await m_steps.click(text);
        if (clicked == PageStep::NoSuchLink || clicked == PageStep::LinkGone)
            co_return co_await decide(key, false,
                LogText::composed(
                    QT_TRANSLATE_NOOP("Log", "--click %1：网页中没有这个链接"), shortened(text)),
                0);
        if (clicked != PageStep::Done)
            co_return co_await decide(key, false,
                LogText::composed(QT_TRANSLATE_NOOP("Log", "--click %1：网页没有打开"), shortened(text)), 0);
    }
    co_await m_ws.tabs.settle(0);
    co_return co_await decide(key, true, LogText(shortened(m_ws.tabs.url(0))), 0);
}

QCoro::Task<bool> PortalCheck::classSteps(int specialClass)
{
    const bool listsClasses = co_await m_page.pageContains(0, QStringLiteral("我的专题班"));
    if (!listsClasses)
        co_return co_await decide(
            "classes", false, LogText(QT_TRANSLATE_NOOP("Log", "网页中没有“我的专题班”")), 0);
    co_await decide("classes", true, LogText(QT_TRANSLATE_NOOP("Log", "有")), 0);
    if (m_cancelled)
        co_return false;

    m_session->specialClassIndex = specialClass - 1;
    const int link = co_await m_page.specialClassLink(0, m_session->specialClassIndex);
    if (link < 0) {
        const int classes = co_await m_page.specialClassCount(0);
        co_return co_await decide("class-link", false,
            LogText::composed(QT_TRANSLATE_NOOP("Log", "网页中只列出 %1 个专题班"), QString::number(classes)),
            0);
    }
    co_await decide("class-link", true,
        LogText::composed(QT_TRANSLATE_NOOP("Log", "网页的第 %1 个链接"), QString::number(link + 1)), 0);
    if (m_cancelled)
        co_return false;

    // Entered as auto-switch 2 enters it: the class opens in tab 1 and tab 0 takes its address.
    m_session->mode = StudyMode::SpecialClass;
    ClassCourseReader reader(m_ws, *m_session, *m_list);
    const bool entered = co_await reader.readClassCourseList();
    if (!entered)
        co_return co_await decide("class-page", false,
            LogText(QT_TRANSLATE_NOOP("Log", "专题班没有在新窗口中打开，或打开后读不出")),
            m_ws.tabs.count() > 1 ? 1 : 0);
    if (m_ws.tabs.count() > 1)
        m_ws.tabs.closeSecondTab();
    co_return co_await decide("class-page", true, LogText(shortened(m_ws.tabs.url(0))), 0);
}

QCoro::Task<LogText> PortalCheck::headingsFound()
{
    const int tables = co_await m_ws.page.tableCount(0);
    if (tables == 0)
        co_return LogText(QT_TRANSLATE_NOOP("Log", "网页中没有表格"));
    QStringList cells;
    for (int i = 0; i < tables && i < 5; ++i) {
        const QString cell = co_await m_page.cellText(0, i, 1, 0);
        cells << QStringLiteral("%1:“%2”").arg(i + 1).arg(shortened(cell));
    }
    co_return LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 个表格，第 2 行第 1 格依次为 %2"),
        QString::number(tables), cells.join(QStringLiteral("，")));
}

QCoro::Task<std::optional<PortalCheck::Course>> PortalCheck::tableSteps()
{
    const int table = co_await m_page.findCourseTable(0);
    if (table < 0) {
        const LogText found = co_await headingsFound();
        co_await decide("course-table", false, found, 0);
        co_return std::nullopt;
    }
    co_await decide("course-table", true,
        LogText::composed(QT_TRANSLATE_NOOP("Log", "第 %1 个表格"), QString::number(table + 1)), 0);
    if (m_cancelled)
        co_return std::nullopt;

    QStringList headings;
    for (int column = 0; column < 6; ++column)
        headings << shortened(co_await m_page.cellText(0, table, 1, column));
    const bool progressColumn = headings.at(4) == QStringLiteral("学习进度");
    if (!co_await decide("columns", progressColumn, LogText(headings.join(QStringLiteral(" | "))), 0))
        co_return std::nullopt;

    const int rows = co_await m_ws.page.tableRowCount(0, table);
    QList<Course> courses;
    for (int r = 2; r < rows; ++r) {
        Course course;
        course.row = r;
        course.name = co_await m_page.cellText(0, table, r, 0);
        course.progress = co_await m_page.cellText(0, table, r, 4);
        if (!isPercent(course.progress)) {
            co_await decide("course-rows", false,
                LogText::composed(QT_TRANSLATE_NOOP("Log", "第 %1 行第 5 列是“%2”，不是百分数"),
                    QString::number(r + 1), shortened(course.progress)),
                0);
            co_return std::nullopt;
        }
        courses << course;
    }
    if (courses.isEmpty()) {
        co_await decide(
            "course-rows", false, LogText(QT_TRANSLATE_NOOP("Log", "表格中没有课程（也许都已学完）")), 0);
        co_return std::nullopt;
    }
    co_await decide("course-rows", true,
        LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 门课程；第一门“%2”，进度 %3"),
            QString::number(courses.size()), shortened(courses.first().name), courses.first().progress),
        0);
    if (m_cancelled)
        co_return std::nullopt;

    const QList<int> play = co_await m_page.playLinks(0);
    const LogText counted = LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 个“播放”链接，%2 门课程"),
        QString::number(play.size()), QString::number(courses.size()));
    // The k-th link plays the k-th course: a page with more or fewer opens the wrong ones.
    if (!co_await decide("play-links", !play.isEmpty() && play.size() == courses.size(), counted, 0))
        co_return std::nullopt;

    // Auto-switch 1 studies the first row; auto-switch 2 the first course of its class below 100%.
    for (int k = 0; k < courses.size(); ++k) {
        if (m_session->mode != StudyMode::SpecialClass || courses.at(k).progress != QStringLiteral("100%")) {
            Course chosen = courses.at(k);
            chosen.link = play.at(k);
            m_session->courseIndex = k;
            co_return chosen;
        }
    }
    co_await decide(
        "player", false, LogText(QT_TRANSLATE_NOOP("Log", "专题班的课程都已到 100%，没有课程可打开")), 0);
    co_return std::nullopt;
}

QCoro::Task<bool> PortalCheck::playerSteps(Course course)
{
    CourseOpener opener(m_ws, *m_session, m_display);
    const OpenOutcome opened
        = co_await opener.openPlayer(course.link, OpenWait::tenSeconds(), QStringLiteral("portal check"));
    if (opened != OpenOutcome::Opened || m_ws.tabs.count() < 2)
        co_return co_await decide("player", false,
            LogText::composed(
                QT_TRANSLATE_NOOP("Log", "点击“%1”的“播放”后没有打开新窗口"), shortened(course.name)),
            0);
    co_await m_ws.tabs.settle(1);
    co_await decide("player", true, LogText(shortened(m_ws.tabs.url(1))), 1);
    if (m_cancelled)
        co_return false;

    const std::optional<int> embedded = co_await m_ws.page.embeddedCount(1);
    const bool reachable = co_await m_ws.page.hasFrame(1, firstFrame());
    if (!reachable)
        co_return co_await decide("player-frame", false,
            LogText::composed(
                QT_TRANSLATE_NOOP("Log", "读不到第一个嵌入对象（共 %1 个）：不是框架，或框架没有文档"),
                QString::number(embedded.value_or(0))),
            1);
    const QString title = (co_await m_ws.page.title(1, firstFrame())).value_or(QString());
    co_await decide("player-frame", true,
        LogText::composed(QT_TRANSLATE_NOOP("Log", "可读，标题“%1”（共 %2 个嵌入对象）"), shortened(title),
            QString::number(embedded.value_or(0))),
        1);
    if (m_cancelled)
        co_return false;

    const QString frameHtml = (co_await m_ws.page.bodyHtml(1, firstFrame())).value_or(QString());
    LogText markers;
    if (PlayerMarkers::frameShowsPlayer(frameHtml)) {
        markers = frameHtml.contains(QStringLiteral("myFlash"))
            ? LogText(QStringLiteral("id=myFlash"))
            : LogText(QT_TRANSLATE_NOOP("Log", "“教师简介”和“课程简介”"));
    } else {
        const QString source = (co_await m_ws.page.pageSource(1)).value_or(QString());
        if (PlayerMarkers::pageShowsPlayer(source))
            markers = LogText(QT_TRANSLATE_NOOP("Log", "网页中的“是否退出正在观看的课件”"));
    }
    if (markers.isEmpty())
        co_return co_await decide(
            "player-markers", false, LogText(QT_TRANSLATE_NOOP("Log", "一个也没有")), 1);
    co_await decide("player-markers", true, markers, 1);
    if (m_cancelled)
        co_return false;

    const auto links = co_await m_ws.page.links(1, firstFrame());
    const QStringList starts = links ? CourseOpener::startLinksIn(*links) : QStringList();
    if (starts.isEmpty())
        co_return co_await decide("start-links", false,
            LogText::composed(QT_TRANSLATE_NOOP("Log", "框架中的 %1 个链接都不是"),
                QString::number(links ? links->size() : 0)),
            1);
    co_await decide("start-links", true, LogText(starts.join(QStringLiteral("、"))), 1);
    if (m_cancelled)
        co_return false;
    co_await opener.startPlayer();
    co_return true;
}

QCoro::Task<bool> PortalCheck::progressStep(Course course)
{
    StudySession& session = *m_session;
    if (session.mode != StudyMode::SpecialClass)
        session.mode = StudyMode::UnfinishedCourses;
    session.courseName = course.name;
    session.courseListAddress = m_ws.tabs.url(0);
    session.minutesPerCourse = m_login.currentLearnerMinutes();
    const qint64 began = m_ws.clock.now();
    session.restartProgress(course.progress, began);
    QuickLook look(m_ws, session, *m_list);
    const qint64 until = began + qint64(kProgressTicks) * StudyCycle::IntervalMs;
    while (m_ws.clock.now() < until) {
        co_await pause(int(CourseRules::kQuickLookMs));
        if (m_cancelled)
            co_return false;
        const qint64 at = m_ws.clock.now();
        const CourseRules::QuickReading reading = co_await look.look(at);
        const QString seconds = QString::number((at - began) / 1000);
        switch (reading.finding) {
        case CourseRules::QuickFinding::Moved:
            co_return co_await decide("progress", true,
                LogText::composed(QT_TRANSLATE_NOOP("Log", "%1 → %2（%3 秒后）"), course.progress,
                    shortened(reading.progress), seconds),
                1);
        case CourseRules::QuickFinding::Finished:
            co_return co_await decide("progress", true,
                LogText::composed(QT_TRANSLATE_NOOP("Log", "课程已学完（%1 秒后）"), seconds), 1);
        case CourseRules::QuickFinding::LoggedOut:
            co_return co_await decide("progress", false,
                LogText(QT_TRANSLATE_NOOP("Log", "课程列表显示登陆口：网站退出了登陆")), 1);
        case CourseRules::QuickFinding::Nothing:
        case CourseRules::QuickFinding::Stalled:
            break;
        }
    }
    co_return co_await decide(
        "progress", false, LogText::composed(QT_TRANSLATE_NOOP("Log", "仍是 %1"), course.progress), 1);
}

QCoro::Task<bool> PortalCheck::decide(const char* key, bool held, LogText found, int tab)
{
    // What a cancelled check found after the cancel is not a finding: the step stays not walked.
    if (m_cancelled)
        co_return false;
    QList<CheckLine>& lines = m_report.lines();
    Q_ASSERT(m_next < lines.size() && lines.at(m_next).key == QLatin1String(key));
    const int index = m_next++;
    CheckLine line = lines.at(index);
    line.state = held ? CheckLine::State::Held : CheckLine::State::Failed;
    line.found = found;
    if (!held)
        line.dumpFile = co_await writeDump(line.key, tab);
    lines[index] = line;
    emit lineDecided(line, index + 1, int(lines.size()));
    co_return held;
}

QCoro::Task<QString> PortalCheck::writeDump(QString key, int tab)
{
    if (tab >= m_ws.tabs.count())
        tab = 0;
    PageDump dump(m_ws.tabs, m_ws.page, nullptr);
    std::optional<PageDumpLines> lines;
    try {
        lines = co_await dump.read(tab);
    } catch (const PageError& e) {
        AppLog::instance().note(&m_ws.tabs,
            QStringLiteral("portal check: no page analysis of tab %1: %2")
                .arg(tab)
                .arg(QString::fromUtf8(e.what())));
        co_return QString();
    }
    if (!lines) {
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("portal check: tab %1 shows no document to analyse").arg(tab));
        co_return QString();
    }
    // Named after the step and the time only: nothing from the page reaches the path.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QDir(m_dumpFolder).filePath(QStringLiteral("check-%1-%2").arg(key, stamp));
    const QByteArray bytes = lines->fileBytes();
    for (int n = 1; n < 100; ++n) {
        const QString path
            = n == 1 ? base + QStringLiteral(".txt") : QStringLiteral("%1-%2.txt").arg(base).arg(n);
        const Result<NewFile::Placed> written = NewFile::write(path, bytes);
        if (!written) {
            AppLog::instance().note(
                &m_ws.tabs, QStringLiteral("portal check: %1").arg(written.reason().source()));
            co_return QString();
        }
        if (*written == NewFile::Placed::Created)
            co_return path;
    }
    co_return QString();
}

void PortalCheck::preventRest()
{
    QList<CheckLine>& lines = m_report.lines();
    while (m_next < lines.size()) {
        const int index = m_next++;
        lines[index].state = m_cancelled ? CheckLine::State::Cancelled : CheckLine::State::Prevented;
        emit lineDecided(lines.at(index), index + 1, int(lines.size()));
    }
}

void PortalCheck::cancel()
{
    if (!m_running || m_cancelled)
        return;
    m_cancelled = true;
    AppLog::instance().note(&m_ws.tabs, QStringLiteral("portal check: cancelled by the user"));
    emit cancelRequested();
}

QCoro::Task<> PortalCheck::pause(int nominalMs)
{
    if (m_cancelled)
        co_return;
    co_await qCoro(
        this, &PortalCheck::cancelRequested, std::chrono::milliseconds(m_ws.clock.scaled(nominalMs)));
}
