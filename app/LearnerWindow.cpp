#include "app/LearnerWindow.h"

#include "browser/DialogSweep.h"
#include "browser/PageDump.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "courses/PlayerPresence.h"
#include "courses/PortalCheck.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerDialog.h"
#include "ui/CheckDialog.h"
#include "ui/MainWindow.h"
#include "ui/ReportWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/SleepInhibitor.h"
#include "ui/StudyPanel.h"
#include "ui/ToolbarRow.h"
#include "update/UpdateNotice.h"

#include <QPointer>

namespace {

// The window may be gone when the check ends: it is asked for again after each wait.
QCoro::Task<> tellOfNewerVersion(QPointer<MainWindow> window, Settings settings, QString dataDir)
{
    const std::optional<LogText> notice
        = co_await updateNotice(settings.updateHost, settings.updatePath, dataDir);
    if (!notice || !window)
        co_return;
    co_await window->showMessage(MessageIcon::Information, *notice);
    if (window)
        window->toolbar().showNewVersionHint();
}

// As a user reaches the course list after the login, and a scripted start with --click.
QStringList clicksTowards(int specialClass)
{
    return { specialClass > 0 ? QStringLiteral("我的专题班") : QStringLiteral("未完成课程") };
}

// 检查门户 in the window: the same check as `kovrel check`, shown in its dialog.
// Not over a running study or login, which own the tabs meanwhile.
QCoro::Task<> checkInWindow(QPointer<CheckDialog> dialog, PortalCheck* check, CourseAutomation* courses,
    LoginFlow* login, QString learner, int specialClass)
{
    if (courses->isStudying() || login->busy() || check->running()) {
        dialog->showSummary(
            LogText(QT_TRANSLATE_NOOP("Log", "正在自动学习或登陆：请先停止，再检查门户。")), false);
        co_return;
    }
    CheckOptions options;
    options.learner = learner;
    options.clicks = clicksTowards(specialClass);
    options.specialClass = specialClass;
    dialog->showPlan(PortalCheck::planned(specialClass).lines());
    dialog->setRunning(true);
    const CheckReport report = co_await check->run(options);
    AppLog::instance().status(dialog.data(), report.summary().source());
    if (!dialog)
        co_return;
    dialog->setRunning(false);
    dialog->showSummary(report.summary(), report.allHeld());
}

} // namespace

LearnerWindow::LearnerWindow(const Settings& settings, const Clock& clock, LearnerStore& store,
    const QString& dataDir, QWebEngineProfile* profile)
    : m_clock(clock)
    , m_window(std::make_unique<MainWindow>(settings, clock, store, dataDir, profile))
    , m_waits(std::make_unique<NetworkWait>(clock, *m_window))
    , m_login(std::make_unique<LoginFlow>(workspace(), store))
{
    MainWindow* w = m_window.get();
    new DialogSweep(w, clock);
    m_loginPanel = new LoginPanel(workspace(), store, *m_login, w->toolbar().loginButton(), w);
    m_courses = std::make_unique<CourseAutomation>(workspace(), *m_login, w->studyPanel(), w);
    m_courses->cycle().setGiveUpMs(settings.giveUpMinutes * 60000);
    m_courses->cycle().setQuickSwitch(settings.quickSwitch);
    m_courses->presence().setAnswering(settings.answerQuestions, settings.presenceButtons);
    m_history = std::make_unique<HistoryStore>(HistoryStore::pathIn(dataDir), HistoryStore::Access::Record);
    m_recorder = std::make_unique<HistoryRecorder>(*m_history, clock, *m_courses, *m_login, *m_waits);
    // The computer stays awake while a run goes on, and only then.
    auto* awake = new SleepInhibitor(w);
    QObject::connect(m_courses.get(), &CourseAutomation::runStarted, awake,
        [awake] { awake->hold(QStringLiteral("studying on the learning portal")); });
    QObject::connect(m_courses.get(), &CourseAutomation::runEnded, awake, &SleepInhibitor::release);
    QObject::connect(w, &MainWindow::currentUserWanted, m_login.get(), &LoginFlow::refreshCurrentUser);
    // The panel tells the minutes a course asks of the learner who studies.
    LoginFlow* login = m_login.get();
    QObject::connect(login, &LoginFlow::loggedIn, w,
        [w, login] { w->studyPanel().setRequiredMinutes(login->currentLearnerMinutes()); });
    QObject::connect(login, &LoginFlow::reloginEnded, w,
        [w, login] { w->studyPanel().setRequiredMinutes(login->currentLearnerMinutes()); });
    CourseAutomation* courses = m_courses.get();
    w->setStudyingCheck(
        [courses = QPointer<CourseAutomation>(courses)] { return courses && courses->isStudying(); });
    QObject::connect(w, &MainWindow::studyStopRequested, courses,
        [courses] { courses->stop(QStringLiteral("the user closed the window")); });
    QObject::connect(w, &MainWindow::homePageLoaded, w, [w, settings, dataDir] {
        Guard::detach(tellOfNewerVersion(w, settings, dataDir), QStringLiteral("UpdateNotice"), w);
    });
    m_portalCheck
        = std::make_unique<PortalCheck>(workspace(), *m_login, w->studyPanel(), settings.portalHost, dataDir);
    wireToolbar(store, settings, dataDir);
    wirePortalCheck(store, dataDir);
}

LearnerWindow::~LearnerWindow()
{
    // What works in the window goes before the window it works in.
    m_portalCheck.reset();
    m_recorder.reset();
    m_courses.reset();
    m_login.reset();
}

Workspace LearnerWindow::workspace() const
{
    return { m_window->tabs(), m_window->page(), *m_window, m_clock, *m_waits };
}

void LearnerWindow::wireToolbar(LearnerStore& store, const Settings& settings, const QString& dataDir)
{
    MainWindow* w = m_window.get();
    ToolbarRow& toolbar = w->toolbar();
    auto* learners = m_learnerDialog = new LearnerDialog(store, settings, *w, w);
    QObject::connect(&toolbar, &ToolbarRow::learnersRequested, learners, &LearnerDialog::openDialog);
    QObject::connect(&toolbar, &ToolbarRow::loginRequested, m_loginPanel, &LoginPanel::start);
    QObject::connect(m_loginPanel, &LoginPanel::learnersWanted, learners, &LearnerDialog::openDialog);
    // Trusted in the login's box: kept in the settings for every later start
    // and run, headless ones too.
    QObject::connect(m_loginPanel, &LoginPanel::certificateTrusted, w,
        [w, path = settings.filePath](const CertificateTrust& trust) {
            const Result<void> saved = Settings::saveTrustedCertificates(path, trust);
            if (!saved)
                AppLog::instance().note(w,
                    QStringLiteral("the trusted certificate is not kept: %1").arg(saved.reason().source()));
        });
    CourseAutomation* courses = m_courses.get();
    QObject::connect(&toolbar, &ToolbarRow::unfinishedCoursesRequested, courses,
        [courses] { courses->startFromButton(StudyMode::UnfinishedCourses); });
    QObject::connect(&toolbar, &ToolbarRow::specialClassRequested, courses,
        [courses] { courses->startFromButton(StudyMode::SpecialClass); });
    auto* settingsDialog = m_settingsDialog = new SettingsDialog(settings.filePath, store, *w, w);
    QObject::connect(&toolbar, &ToolbarRow::settingsRequested, settingsDialog, &SettingsDialog::openDialog);
    // The study settings reach the running cycle; the addresses wait for the next start.
    QObject::connect(
        settingsDialog, &SettingsDialog::settingsSaved, courses, [courses, w](const Settings& saved) {
            w->tabs().setCertificateTrust(saved.trustedCertificates);
            courses->cycle().setGiveUpMs(saved.giveUpMinutes * 60000);
            courses->cycle().setQuickSwitch(saved.quickSwitch);
            courses->presence().setAnswering(saved.answerQuestions, saved.presenceButtons);
        });
    // Made on first use: most runs never open it, and its chart is the heaviest of the dialogs.
    QObject::connect(&toolbar, &ToolbarRow::reportRequested, w, [w, dataDir] {
        auto* report = w->findChild<ReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!report)
            report = new ReportWindow(dataDir, w);
        report->openFresh();
    });
    auto* dump = new PageDump(w->tabs(), w->page(), w, w);
    QObject::connect(&toolbar, &ToolbarRow::pageAnalysisRequested, dump, &PageDump::start);
}

void LearnerWindow::wirePortalCheck(LearnerStore& store, const QString& dataDir)
{
    MainWindow* w = m_window.get();
    auto* dialog = new CheckDialog(dataDir, w);
    PortalCheck* check = m_portalCheck.get();
    LoginFlow* login = m_login.get();
    CourseAutomation* courses = m_courses.get();
    QObject::connect(check, &PortalCheck::lineDecided, dialog, &CheckDialog::showLine);
    QObject::connect(dialog, &CheckDialog::cancelRequested, check, &PortalCheck::cancel);
    QObject::connect(dialog, &CheckDialog::checkRequested, dialog,
        [dialog, check, login, courses](const QString& learner, int specialClass) {
            Guard::detach(checkInWindow(dialog, check, courses, login, learner, specialClass),
                QStringLiteral("portal check"), dialog);
        });
    // For the learner chosen in the one-key-login panel the toolbar opens.
    QObject::connect(
        m_loginPanel, &LoginPanel::checkRequested, dialog, [dialog, &store](const QString& name) {
            const Stored<QStringList> names = store.names();
            dialog->openFor(names.ok() ? names.value : QStringList { name }, name);
        });
}
