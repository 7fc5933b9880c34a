// Several learners of the simulator studying at once, each in a window and a
// browser profile of its own, as the application wires them.
#include "app/CommandLine.h"
#include "app/LearnerRuns.h"
#include "app/LearnerWindow.h"
#include "app/ScriptRunner.h"
#include "browser/DialogSweep.h"
#include "browser/PageDialog.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerDialog.h"
#include "support/AwaitTask.h"
#include "support/GuiTestMain.h"
#include "support/SimServer.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr double kScale = 0.02;
constexpr int kLongMs = 180000;

QJsonObject user(
    const QString& account, const QString& password, const QString& display, const QString& course)
{
    const QJsonObject c { { "name", course }, { "requiredMinutes", 8 }, { "progress", 0 } };
    return { { "account", account }, { "password", password }, { "displayName", display },
        { "courses", QJsonArray { c } } };
}

QByteArray scenario()
{
    const QJsonObject root { { "heartbeatSeconds", 5 },
        { "users",
            QJsonArray { user("zhang", "secret-z", "张三", "甲的课程"),
                user("li", "secret-l", "李四", "乙的课程") } } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// A handler of a window that waits until `release` is renamed, then looks
// whether the window it works for is still there.
QCoro::Task<> waitForRelease(QObject* release, QPointer<QWidget> window, std::shared_ptr<bool> sawWindow)
{
    co_await qCoro(release, &QObject::objectNameChanged);
    *sawWindow = !window.isNull();
}

// The session cookies a profile was given, as they arrived.
QSet<QByteArray> sessionsOf(const QList<QNetworkCookie>& cookies)
{
    QSet<QByteArray> values;
    for (const QNetworkCookie& c : cookies) {
        if (c.name() == "JSESSIONID")
            values.insert(c.value());
    }
    return values;
}

// Every page dialog shown anywhere, however soon it is answered.
class PageDialogWatch : public QObject {
public:
    explicit PageDialogWatch(std::function<void(PageDialog*)> onShown)
        : m_onShown(std::move(onShown))
    {
        qApp->installEventFilter(this);
    }
    ~PageDialogWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<PageDialog*>(watched))
                m_onShown(dialog);
        }
        return false;
    }

private:
    std::function<void(PageDialog*)> m_onShown;
};

} // namespace

class TestLearnerRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<TempStore> m_data;
    Settings m_settings;
    Clock m_clock { kScale };
    CommandLine m_options;
    std::unique_ptr<LearnerWindow> m_first;
    std::unique_ptr<LearnerRuns> m_runs;
    std::unique_ptr<ScriptRunner> m_script;
    QList<QNetworkCookie> m_firstCookies;
    QList<QNetworkCookie> m_secondCookies;

    int count(const QString& account, const char* key) const
    {
        return m_sim->user(account).value(QLatin1String(key)).toInt(-1);
    }
    int progress(const QString& account, const QString& course) const
    {
        return m_sim->course(account, course).value(QStringLiteral("progress")).toInt(-1);
    }
    int learnerId(const QString& name) const { return m_data->store().find(name).value.id; }
    QString log() const { return TestFiles::logOf(m_data->dataDir()); }

    void build()
    {
        m_sim = std::make_unique<SimServer>(scenario(), kScale);
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_data = std::make_unique<TempStore>(m_sim->url(QStringLiteral("/portal/index.action")));
        QVERIFY(m_data->isValid());
        for (const auto& [name, account, password] :
            { std::tuple { "甲", "zhang", "secret-z" }, std::tuple { "乙", "li", "secret-l" } }) {
            Learner l;
            l.name = QString::fromUtf8(name);
            l.url = m_sim->url(QStringLiteral("/portal/login.action"));
            l.account = QString::fromUtf8(account);
            l.password = QString::fromUtf8(password);
            l.minutes = 600;
            QCOMPARE(m_data->store().add(l), StoreStatus::Ok);
        }
        AppLog::instance().openFile(m_data->dataDir());
        m_settings.portalHost = m_sim->host();
        m_first = std::make_unique<LearnerWindow>(m_settings, m_clock, m_data->store(), m_data->dataDir());
        m_first->window().setUnattended(true);
        m_first->window().show();
        m_runs = std::make_unique<LearnerRuns>(
            m_settings, m_clock, m_data->store(), m_data->dataDir(), m_options, *m_first);
        m_firstCookies.clear();
        m_secondCookies.clear();
        connect(QWebEngineProfile::defaultProfile()->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& c) { m_firstCookies << c; });
        connect(m_runs.get(), &LearnerRuns::windowOpened, this, [this](const QString& name) {
            QWebEngineProfile* profile = m_runs->windowOf(name)->window().tabs().profile();
            connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [this](const QNetworkCookie& c) { m_secondCookies << c; });
        });
    }

    void startScripts()
    {
        m_script = std::make_unique<ScriptRunner>(
            m_options, m_settings.portalHost, m_first->workspace(), m_first->loginPanel());
        CourseAutomation* courses = &m_first->courses();
        m_script->setAutoStarter([courses, answers = m_options.dialogAnswers()](
                                     StudyMode mode) { return courses->startAnswered(mode, answers); });
        m_runs->adoptFirstScript(*m_script);
        m_runs->startScripts();
        m_script->start();
    }

    // 乙 in a window of its own, logged in there, its login panel gone; nullptr when that did not come about.
    LearnerWindow* openSecondLoggedIn()
    {
        if (!m_runs->open(QStringLiteral("乙"), m_first.get()))
            return nullptr;
        LearnerWindow* second = m_runs->windowOf(QStringLiteral("乙"));
        const bool in = second
            && QTest::qWaitFor(
                [&] { return count("li", "loginsOk") >= 1 && !second->loginPanel().isVisible(); }, kLongMs);
        return in ? second : nullptr;
    }

    // Nothing may still run in a window that goes: its steps would resume in it.
    void stopEverything()
    {
        if (!m_runs)
            return;
        QList<LearnerWindow*> windows { m_first.get() };
        for (const QString& name : { QStringLiteral("甲"), QStringLiteral("乙") }) {
            if (LearnerWindow* w = m_runs->windowOf(name); w && !windows.contains(w))
                windows << w;
        }
        for (LearnerWindow* w : windows)
            w->courses().stop(QStringLiteral("test over"));
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(windows.begin(), windows.end(),
                                     [](LearnerWindow* w) {
                                         return w->courses().cycle().tickRunning()
                                             || w->loginPanel().isVisible();
                                     }),
            kLongMs);
    }

private slots:
    void cleanup()
    {
        stopEverything();
        m_script.reset();
        m_runs.reset();
        m_first.reset();
        m_data.reset();
        m_sim.reset();
        m_options = CommandLine();
        m_settings = Settings();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // Both learners study at once; each one's courses are credited to its own
    // account, an ended session logs in again only that learner, and neither
    // profile ever holds the other's session.
    void learnersStudySideBySide()
    {
        m_options.logins = QStringList { QStringLiteral("甲"), QStringLiteral("乙") };
        m_options.login = m_options.logins.first();
        m_options.clicks = QStringList { QStringLiteral("未完成课程") };
        m_options.autoMode = 1;
        m_options.headless = true;
        build();
        startScripts();

        QTRY_VERIFY_WITH_TIMEOUT(
            count("zhang", "startClicks") > 0 && count("li", "startClicks") > 0, kLongMs);
        QCOMPARE(count("zhang", "loginsOk"), 1);
        QCOMPARE(count("li", "loginsOk"), 1);
        QCOMPARE(m_runs->windowCount(), 2);
        LearnerWindow* second = m_runs->windowOf(QStringLiteral("乙"));
        QVERIFY(second);
        QVERIFY(second->window().windowTitle().startsWith(QStringLiteral("乙 - ")));
        QVERIFY(second->window().tabs().profile() != QWebEngineProfile::defaultProfile());
        QVERIFY(!second->window().tabs().profile()->isOffTheRecord());

        QVERIFY(m_sim->expire(QStringLiteral("zhang")));
        QTRY_VERIFY_WITH_TIMEOUT(count("zhang", "loginsOk") == 2, kLongMs);
        QCOMPARE(count("li", "loginsOk"), 1);

        QTRY_VERIFY_WITH_TIMEOUT(progress("zhang", QStringLiteral("甲的课程")) == 100
                && progress("li", QStringLiteral("乙的课程")) == 100,
            kLongMs);
        QCOMPARE(count("li", "loginsOk"), 1);
        QCOMPARE(count("zhang", "loginsFailed"), 0);
        QCOMPARE(count("li", "loginsFailed"), 0);

        const QSet<QByteArray> first = sessionsOf(m_firstCookies);
        const QSet<QByteArray> other = sessionsOf(m_secondCookies);
        QCOMPARE(first.size(), 2); // the login and the login again after the expiry
        QCOMPARE(other.size(), 1);
        QVERIFY(!first.intersects(other));

        // The learner's browser storage is in its own folder, named by its number.
        const QString folder
            = DataFolder::learnerProfilePath(m_data->dataDir(), learnerId(QStringLiteral("乙")));
        QCOMPARE(
            second->window().tabs().profile()->persistentStoragePath(), folder + QStringLiteral("storage"));
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        // A note written deep inside the learner's window, by a page of it, names the learner too.
        second->window().tabs().navigate(0, QUrl(QStringLiteral("http://127.0.0.1:1/")));
        QTRY_VERIFY_WITH_TIMEOUT(
            log().contains(QStringLiteral(" [乙] note: loading http://127.0.0.1:1/")), kLongMs);

        const QString text = log();
        QVERIFY(text.contains(QStringLiteral(" [甲] ")));
        QVERIFY(text.contains(QStringLiteral(" [乙] 登陆成功！")));
        // From the second window on, every line says whose it is; only the
        // lines about the windows themselves are the program's own.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype opened = lines.indexOf(
            QRegularExpression(QStringLiteral(".* note: learner \"乙\" opened in a window of its own")));
        QVERIFY(opened >= 0);
        static const QRegularExpression whose(
            QStringLiteral("^\\S+ (\\[(甲|乙)\\] |note: (learner \"|the window of learner \"|script: learner "
                           "\"|every learner's run))"));
        for (qsizetype i = opened + 1; i < lines.size(); ++i)
            QVERIFY2(whose.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }

    // The learner list of the one-key login panel and of the learner dialog
    // open a learner in a window of its own, logged in there; asking again
    // brings that window forward. 登陆 for another learner than the one the
    // window is logged in for does the same: the portal would show no login form.
    void listsOpenALearnerWindow_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("one-key login panel") << "panel";
        QTest::newRow("learner dialog") << "dialog";
        QTest::newRow("登陆 over another learner's login") << "login";
    }

    void listsOpenALearnerWindow()
    {
        QFETCH(QString, via);
        build();
        MainWindow& w = m_first->window();
        QComboBox* list = nullptr;
        QPushButton* button = nullptr;
        if (via == QLatin1String("login")) {
            QVERIFY(AwaitTask::await(m_first->loginPanel().loginByName(QStringLiteral("甲"))));
            QCOMPARE(count("zhang", "loginsOk"), 1);
        }
        if (via == QLatin1String("dialog")) {
            m_first->learnerDialog().openDialog();
            list = m_first->learnerDialog().findChild<QComboBox*>(QStringLiteral("xg_ccxy"));
            button = m_first->learnerDialog().findChild<QPushButton*>(QStringLiteral("xg_newWindow"));
        } else {
            m_first->loginPanel().start();
            list = w.findChild<QComboBox*>(QStringLiteral("cbb_userlist"));
            button
                = w.findChild<QPushButton*>(via == QLatin1String("login") ? "btn_log" : "btn_logNewWindow");
        }
        QVERIFY(list && button);
        QTRY_VERIFY(list->findText(QStringLiteral("乙")) >= 0);
        list->setCurrentIndex(list->findText(QStringLiteral("乙")));
        QTest::mouseClick(button, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(m_runs->windowOf(QStringLiteral("乙")), kLongMs);
        QTRY_COMPARE_WITH_TIMEOUT(count("li", "loginsOk"), 1, kLongMs);
        QCOMPARE(count("zhang", "loginsOk"), via == QLatin1String("login") ? 1 : 0);
        if (via == QLatin1String("login"))
            QCOMPARE(m_first->login().currentLearner(), QStringLiteral("甲"));
        LearnerWindow* second = m_runs->windowOf(QStringLiteral("乙"));
        QCOMPARE(m_runs->open(QStringLiteral("乙")), second);
        QCOMPARE(m_runs->windowCount(), 2);

        // Closing the learner's window ends it and, once nothing in it runs, frees its profile.
        QSignalSpy freed(m_runs.get(), &LearnerRuns::windowFreed);
        second->window().close();
        QTRY_COMPARE_WITH_TIMEOUT(freed.count(), 1, kLongMs);
        QCOMPARE(freed.first().first().toString(), QStringLiteral("乙"));
        QCOMPARE(m_runs->windowCount(), 1);
        QVERIFY(!m_runs->windowOf(QStringLiteral("乙")));
        // Opened again, it is a new window on the same storage.
        QVERIFY(m_runs->open(QStringLiteral("乙")));
        QTRY_COMPARE_WITH_TIMEOUT(count("li", "loginsOk"), 2, kLongMs);
    }

    // A window closed while a page dialog of its own is on the stack ends the
    // dialog's loop, and is destroyed only once that page call has settled and
    // a quiet time has passed: the engine's callback returns into a page that
    // still exists.
    void closedWindowIsFreedAfterItsPageCallsSettle()
    {
        build();
        LearnerWindow* second = openSecondLoggedIn();
        QVERIFY(second);
        QCOMPARE(count("li", "loginsOk"), 1);
        // Only the closing answers it.
        DialogSweep* sweep = second->window().findChild<DialogSweep*>();
        QVERIFY(sweep);
        sweep->timer()->stop();
        QWebEnginePage* page = second->window().tabs().page(0);
        QVERIFY(page);

        QStringList events;
        QPointer<MainWindow> window = &second->window();
        PageDialogWatch watch([&events, window](PageDialog* shown) {
            events << QStringLiteral("dialog shown");
            QObject::connect(
                shown, &QDialog::finished, shown, [&events] { events << QStringLiteral("dialog ended"); });
            QTimer::singleShot(0, window, [window] { window->close(); });
        });
        connect(m_runs.get(), &LearnerRuns::windowFreed, this,
            [&events](const QString& name) { events << QStringLiteral("freed ") + name; });
        page->runJavaScript(QStringLiteral("setTimeout(() => alert('页面提示'), 0);"));

        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("freed 乙")), kLongMs);
        QCOMPARE(events,
            QStringList({ QStringLiteral("dialog shown"), QStringLiteral("dialog ended"),
                QStringLiteral("freed 乙") }));
        QCOMPARE(m_runs->windowCount(), 1);
    }

    // A window whose own handler is still running (one that awaits no page
    // and says nothing, here waiting for the test) is not destroyed under it,
    // however long the window has been quiet otherwise; it goes once the
    // handler has ended.
    void closedWindowOutlivesItsRunningHandlers()
    {
        build();
        LearnerWindow* second = openSecondLoggedIn();
        QVERIFY(second);
        QSignalSpy freed(m_runs.get(), &LearnerRuns::windowFreed);
        QObject release;
        const auto sawWindow = std::make_shared<bool>(false);
        Guard::detach(waitForRelease(&release, &second->window(), sawWindow), QStringLiteral("test handler"),
            &second->window().tabs());
        second->window().close();

        const int quietTime = std::max(m_clock.scaled(120000), 2000);
        QTest::qWait(2 * quietTime + 500);
        QCOMPARE(freed.count(), 0);
        release.setObjectName(QStringLiteral("released"));
        QTRY_VERIFY(*sawWindow);
        QTRY_COMPARE_WITH_TIMEOUT(freed.count(), 1, kLongMs);
    }

    // With another learner's window open, closing the first window asks
    // whether to end every run; a No keeps everything as it was.
    void closingTheFirstWindowAsksToEndAllRuns_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void closingTheFirstWindowAsksToEndAllRuns()
    {
        QFETCH(bool, yes);
        build();
        QStringList asked;
        m_first->window().setUnattended(false);
        m_first->window().setMessageAnswerer([&asked, yes](const QString& text) {
            asked << text;
            return std::optional<QMessageBox::StandardButton>(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        QVERIFY(m_runs->open(QStringLiteral("乙"), m_first.get()));
        QTRY_COMPARE_WITH_TIMEOUT(count("li", "loginsOk"), 1, kLongMs);
        LearnerWindow* second = m_runs->windowOf(QStringLiteral("乙"));
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(!second->loginPanel().isVisible(), kLongMs);
        QSignalSpy closed(&m_first->window(), &MainWindow::closed);

        m_first->window().close();
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("结束所有学员的学习")), qPrintable(asked.first()));
        if (yes) {
            QTRY_COMPARE(closed.count(), 1);
        } else {
            QCOMPARE(closed.count(), 0);
            QVERIFY(m_first->window().isVisible());
            QCOMPARE(m_runs->windowOf(QStringLiteral("乙")), second);
        }
    }

    // A page dialog belongs to the window of the page that raised it: the
    // other window's sweep, running all along, never answers it and nothing
    // of it shows there; only the sweep of its own window answers it.
    void pageDialogsAreAnsweredInTheirOwnWindowOnly_data()
    {
        QTest::addColumn<bool>("inLearnerWindow");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("answered");
        for (const bool inLearner : { true, false }) {
            const char* where = inLearner ? "the learner's window" : "the first window";
            QTest::addRow("alert in %s", where)
                << inLearner << QStringLiteral("alert('页面提示'); document.title = 'answered';")
                << QStringLiteral("answered");
            QTest::addRow("confirm in %s", where)
                << inLearner << QStringLiteral("document.title = 'answered ' + confirm('确定要继续吗？');")
                << QStringLiteral("answered true");
            QTest::addRow("prompt in %s", where)
                << inLearner << QStringLiteral("document.title = 'answered ' + prompt('请输入', '默认');")
                << QStringLiteral("answered 默认");
        }
    }

    void pageDialogsAreAnsweredInTheirOwnWindowOnly()
    {
        QFETCH(bool, inLearnerWindow);
        QFETCH(QString, script);
        QFETCH(QString, answered);
        build();
        LearnerWindow* second = openSecondLoggedIn();
        QVERIFY(second);
        QCOMPARE(count("li", "loginsOk"), 1);

        MainWindow& raising = inLearnerWindow ? second->window() : m_first->window();
        MainWindow& other = inLearnerWindow ? m_first->window() : second->window();
        DialogSweep* ownSweep = raising.findChild<DialogSweep*>();
        DialogSweep* otherSweep = other.findChild<DialogSweep*>();
        QVERIFY(ownSweep && otherSweep);
        QVERIFY(otherSweep->timer()->isActive());
        ownSweep->timer()->stop();
        QWebEnginePage* page = raising.tabs().page(0);
        QWebEnginePage* otherPage = other.tabs().page(0);
        QVERIFY(page && otherPage);

        // The dialog runs its own event loop, inside which this test waits:
        // what happens while it is open is looked at from there.
        struct Seen {
            QList<QPointer<QWidget>> owners;
            QPointer<PageDialog> dialog;
            bool openThroughout = false;
            int otherPageAnswer = 0;
            bool otherWindowShowedADialog = true;
        };
        const auto seen = std::make_shared<Seen>();
        const int tenSweeps = m_clock.scaled(1500) * 10;
        QTimer* ownTimer = ownSweep->timer();
        QWidget* otherWindow = &other;
        PageDialogWatch watch([=](PageDialog* shown) {
            seen->owners << shown->parentWidget();
            if (seen->dialog)
                return;
            seen->dialog = shown;
            // Ten of the other window's sweeps and one more at once; then its own sweep runs again.
            QTimer::singleShot(tenSweeps, otherSweep, [=] {
                otherSweep->sweep();
                seen->openThroughout = seen->dialog && seen->dialog->isVisible();
                seen->otherWindowShowedADialog = otherWindow->findChild<PageDialog*>() != nullptr;
                // The engine runs no page's calls while a page dialog waits in its
                // loop: this one is answered once the dialog is, not lost.
                otherPage->runJavaScript(QStringLiteral("6 * 7"),
                    [=](const QVariant& value) { seen->otherPageAnswer = value.toInt(); });
                ownTimer->start();
            });
        });
        page->runJavaScript(QStringLiteral("setTimeout(() => { %1 }, 0);").arg(script));

        QTRY_COMPARE_WITH_TIMEOUT(page->title(), answered, kLongMs);
        QVERIFY(seen->openThroughout);
        QVERIFY(!seen->otherWindowShowedADialog);
        QCOMPARE(seen->owners.size(), 1);
        QCOMPARE(seen->owners.first().data(), static_cast<QWidget*>(&raising));
        QTRY_VERIFY(!seen->dialog);
        QTRY_COMPARE_WITH_TIMEOUT(seen->otherPageAnswer, 42, kLongMs);
    }

    // A learner that is not in the list is refused with a message, and no window opens.
    void unknownLearnerIsRefused()
    {
        build();
        QStringList told;
        m_first->window().setMessageAnswerer([&told](const QString& text) {
            told << text;
            return std::optional<QMessageBox::StandardButton>();
        });
        QVERIFY(!m_runs->open(QStringLiteral("../../etc"), m_first.get()));
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(told.first().contains(QStringLiteral("不在学员列表中")));
        QCOMPARE(m_runs->windowCount(), 1);
        QVERIFY(!QFile::exists(m_data->dataDir() + QStringLiteral("profiles")));
    }

    void worstExitCodeIsTheHighest_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("worst");
        QTest::newRow("all ran out") << QList<int> { 0, 0 } << 0;
        QTest::newRow("one refused") << QList<int> { 0, 1 } << 1;
        QTest::newRow("gave up beats refused") << QList<int> { 1, 3, 0 } << 3;
    }

    void worstExitCodeIsTheHighest()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, worst);
        QCOMPARE(LearnerRuns::worstExitCode(codes), worst);
    }
};

KOVREL_GUI_TEST_MAIN(TestLearnerRuns)
#include "tst_learnerruns.moc"
