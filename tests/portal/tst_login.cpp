#include "app/LearnerWindow.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "courses/ClassCourseReader.h"
#include "courses/CourseList.h"
#include "courses/CourseOpener.h"
#include "courses/CourseSelectDialog.h"
#include "courses/DialogAnswers.h"
#include "courses/NetSpeedDialog.h"
#include "courses/SpecialClassDialog.h"
#include "courses/SpecialClassStudy.h"
#include "courses/StudyEvents.h"
#include "courses/StudySession.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerStore.h"
#include "support/AwaitTask.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"
#include "support/NamedChild.h"
#include "support/SimServer.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "ui/MainWindow.h"
#include "ui/StatusLine.h"
#include "ui/StudyPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>

#include <memory>
#include <stdexcept>

namespace {

// Small enough that the login's waits take a fraction of a second, large
// enough that a loopback page loads inside the 8000 ms wait after submitting.
constexpr double kScale = 0.1;
constexpr int kLoginTimeoutMs = 60000;

const QString kOpening = QStringLiteral("自动登陆中，请耐心等候！正在打开您的学习登陆网页，有点慢。");
const QString kFilling
    = QStringLiteral("自动登陆中，请耐心等候！正在自动填写您的帐号、密码及自动获取验证码。");
const QString kRetrying = QStringLiteral("第一次自动登陆失败！正在尝试第2次自动登陆，请耐心等候。");
const QString kNetFailed = QStringLiteral("自动登陆失败！原因：网络出错，请检查网络！");
const QString kLoggedIn
    = QStringLiteral("登陆成功！请选择课程学习（或用自动换课功能学习）。"
                     "若网页中没有显示登陆成功，则检查一下“学员管理”的学员信息是否正确。");
const QString kLoginFailed = QStringLiteral("一键自动登陆失败！请根据软件下方状态栏中的提示查找原因。");
const QString kStillShown = QStringLiteral("自动登陆失败！没有进入课程列表，可能原因：“学员管理”中的学员信息"
                                           "不对或软件识别出的验证码不对， 错误代号：1-7");
const QString kNoLearners = QStringLiteral("系统中没有任何学员的学员信息！！！！！！！！！\n"
                                           "请先通过“学员管理”增加学员信息，之后再用一键登陆功能。");
const QString kNoUser = QStringLiteral("自动登陆失败！提交登陆后的页面既没有登陆口，也没有显示登陆的用户，"
                                       "可能是网站出错，请稍后再试。错误代号：1-8");
const QString kClassReentry = QStringLiteral("帐号被退出前学习专题班，重新登陆后自动进入专题班，");

struct SimUser {
    QString account;
    QString password;
    QString displayName;
    int classes = 0;
};

const QList<SimUser> kUsers = {
    { QStringLiteral("zhang"), QStringLiteral("secret"), QStringLiteral("张三"), 0 },
    { QStringLiteral("quote"), QStringLiteral("quo\"te\x27s pass"), QStringLiteral("引号"), 0 },
    { QStringLiteral("slash"), QStringLiteral("back\\slash\\"), QStringLiteral("斜杠"), 0 },
    { QStringLiteral("script"), QStringLiteral("</script><script>document.title=\x27x\x27</script>"),
        QStringLiteral("脚本"), 0 },
    // A password field drops line breaks as it does for a user's typing.
    { QStringLiteral("newline"), QStringLiteral("newline"), QStringLiteral("换行"), 0 },
    { QStringLiteral("banzhu"), QStringLiteral("pw-b"), QStringLiteral("班主"), 5 },
    { QStringLiteral("single"), QStringLiteral("pw-s"), QStringLiteral("一班"), 1 },
};

QByteArray scenario(const QJsonObject& faults = {}, const QJsonObject& extra = {})
{
    QJsonArray users;
    for (const SimUser& u : kUsers) {
        QJsonArray classes;
        for (int i = 1; i <= u.classes; ++i)
            classes.append(QJsonObject { { QStringLiteral("name"), QStringLiteral("专题班%1").arg(i) },
                { QStringLiteral("courses"), QJsonArray() } });
        users.append(QJsonObject { { QStringLiteral("account"), u.account },
            { QStringLiteral("password"), u.password }, { QStringLiteral("displayName"), u.displayName },
            { QStringLiteral("courses"), QJsonArray() }, { QStringLiteral("classes"), classes } });
    }
    QJsonObject root { { QStringLiteral("users"), users } };
    if (!faults.isEmpty())
        root.insert(QStringLiteral("faults"), faults);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

    SimServer m_sim { scenario(), kScale };
    FixtureServer m_fixtures { QStringLiteral(KOVREL_TEST_DATA "/portal") };

    std::unique_ptr<TempStore> m_data;
    Settings m_settings;
    Clock m_clock { kScale };
    LearnerStore* m_store = nullptr;
    std::unique_ptr<LearnerWindow> m_learner;
    MainWindow* m_window = nullptr;
    LoginFlow* m_flow = nullptr;
    LoginPanel* m_panel = nullptr;
    QStringList m_messages;

    void build(const SimServer& sim)
    {
        m_data = std::make_unique<TempStore>(QStringLiteral("about:blank"));
        QVERIFY(m_data->isValid());
        AppLog::instance().openFile(m_data->dataDir());
        m_store = &m_data->store();
        m_settings.portalHost = sim.host();
        m_learner = std::make_unique<LearnerWindow>(m_settings, m_clock, *m_store, m_data->dataDir());
        m_window = &m_learner->window();
        m_flow = &m_learner->login();
        m_panel = &m_learner->loginPanel();
        m_messages.clear();
        m_window->setMessageAnswerer(
            [this](const QString& text) -> std::optional<QMessageBox::StandardButton> {
                m_messages << text;
                return std::nullopt;
            });
        QSignalSpy loaded(&m_window->tabs(), &TabHost::loadFinished);
        m_window->resize(1100, 700);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        // The home page's load must not be taken for the first load a test awaits.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->tabs().page(0)->isLoading(), 30000);
    }

    void addLearner(const QString& name, const QString& url, const QString& account, const QString& password,
        int minutes = 600)
    {
        Learner l;
        l.name = name;
        l.url = url;
        l.account = account;
        l.password = password;
        l.minutes = minutes;
        QCOMPARE(m_store->add(l), StoreStatus::Ok);
    }

    void addSimLearner(const SimUser& u, const QString& password = {}, int minutes = 600)
    {
        addLearner(u.displayName + QStringLiteral("学员"), m_sim.url(QStringLiteral("/portal/login.action")),
            u.account, password.isNull() ? u.password : password, minutes);
    }

    template <typename T = QWidget> T* child(const char* name) const { return namedChild<T>(m_window, name); }

    // The whole text: the panel itself may show it elided.
    QString status() const { return m_window->findChild<StatusLine*>()->text(); }
    bool statusRed() const { return m_window->findChild<StatusLine*>()->failed(); }
    QString log() const { return TestFiles::logOf(m_data->dataDir()); }

    int counter(const QString& account, const char* key) const
    {
        return m_sim.user(account).value(QString::fromLatin1(key)).toInt();
    }
    int hits(const QString& path) const
    {
        return m_sim.state().value(QStringLiteral("hits")).toObject().value(path).toInt();
    }

    void openPanel()
    {
        QTest::mouseClick(child<QAbstractButton>("Btn_onelog"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->isVisible() || !m_messages.isEmpty(), 10000);
    }

    // Picks `name` in the panel and presses 登陆; waits for the login's end.
    void loginThroughPanel(const QString& name)
    {
        openPanel();
        QVERIFY(m_panel->isVisible());
        auto* list = child<QComboBox>("cbb_userlist");
        list->setCurrentIndex(list->findText(name));
        QVERIFY(list->currentIndex() >= 0);
        QTest::mouseClick(child<QAbstractButton>("btn_log"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isVisible(), kLoginTimeoutMs);
    }

    void loadTab0(const QUrl& url)
    {
        // Half a minute of real time, whatever the scale.
        const int bound = int(30000 / kScale);
        QCOMPARE(AwaitTask::await(m_window->tabs().settle(0, bound)), PageLoad::Loaded);
        QCOMPARE(AwaitTask::await(m_window->tabs().load(0, url, bound)), PageLoad::Loaded);
        QCOMPARE(m_window->tabs().url(0), url.toString());
    }

    // A re-login in auto-switch 2 as the study cycle runs it: the login, then
    // the special class entered again. nullopt when the login failed.
    std::optional<bool> reloginIntoClass(int classIndex)
    {
        const Workspace ws = m_learner->workspace();
        StudySession session;
        session.mode = StudyMode::SpecialClass;
        session.specialClassIndex = classIndex;
        CourseList list;
        const DialogAnswers answers;
        ClassCourseReader reader(ws, session, list);
        CourseOpener opener(ws, session, m_window->studyPanel());
        SpecialClassDialog classDialog(session);
        CourseSelectDialog courseDialog(list);
        NetSpeedDialog speedDialog(ws.waits);
        StudyEvents events;
        SpecialClassStudy study(
            ws, session, list, reader, opener, { classDialog, courseDialog, speedDialog }, answers, events);
        const LoginOutcome outcome = AwaitTask::await(m_flow->relogin());
        if (outcome != LoginOutcome::LoggedIn)
            return std::nullopt;
        return AwaitTask::await(study.returnAfterRelogin());
    }

    void expireAll()
    {
        for (const SimUser& u : kUsers)
            QVERIFY(m_sim.expire(u.account));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QVERIFY(m_fixtures.start());
    }

    void init()
    {
        expireAll();
        build(m_sim);
    }

    void cleanup()
    {
        m_learner.reset();
        m_window = nullptr;
        m_flow = nullptr;
        m_panel = nullptr;
        m_store = nullptr;
        m_data.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void panelWithoutLearners_data()
    {
        QTest::addColumn<bool>("openLearners");
        QTest::newRow("cancelled") << false;
        QTest::newRow("学员管理 opened from the box") << true;
    }

    void panelWithoutLearners()
    {
        QFETCH(bool, openLearners);
        m_window->setMessageAnswerer(
            [this, openLearners](const QString& text) -> std::optional<QMessageBox::StandardButton> {
                m_messages << text;
                return openLearners ? QMessageBox::Yes : QMessageBox::Cancel;
            });
        openPanel();
        QCOMPARE(m_messages, QStringList { kNoLearners });
        QVERIFY(!m_panel->isVisible());
        QVERIFY(child<QAbstractButton>("Btn_onelog")->isEnabled());
        auto* learners = child<QDialog>("Tfrm_xygl");
        QTRY_COMPARE(learners->isVisible(), openLearners);
        learners->reject();
    }

    void panelListsLearnersInAddedOrder()
    {
        for (const QString& name : { QStringLiteral("Bob"), QStringLiteral("Ann"), QStringLiteral("Cid") })
            addLearner(name, QStringLiteral("http://127.0.0.1:1/"), name, QString());
        QCOMPARE(m_store->remove(QStringLiteral("Ann")), StoreStatus::Ok);
        addLearner(
            QStringLiteral("Dan"), QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("d"), QString());
        openPanel();
        auto* list = child<QComboBox>("cbb_userlist");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        QCOMPARE(
            shown, (QStringList { QStringLiteral("Bob"), QStringLiteral("Cid"), QStringLiteral("Dan") }));
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!list->isEditable());
        QCOMPARE(child<QLabel>("pnl_oneLogTitle")->text(), QStringLiteral(" 请选择要登陆的学员登陆"));
        QVERIFY(!child<QAbstractButton>("Btn_onelog")->isEnabled());

        QTest::mouseClick(child<QAbstractButton>("btn_closeOneLog"), Qt::LeftButton);
        QVERIFY(!m_panel->isVisible());
        QVERIFY(child<QAbstractButton>("Btn_onelog")->isEnabled());
    }

    void successfulLogin()
    {
        const SimUser& u = kUsers.at(0);
        addSimLearner(u, {}, 45);
        const int before = counter(u.account, "loginsOk");
        QCOMPARE(child<QLabel>("pnl_ts_stutime")->text(), QStringLiteral("未知"));
        loginThroughPanel(QStringLiteral("张三学员"));

        QCOMPARE(counter(u.account, "loginsOk"), before + 1);
        // The study panel tells the learner's minutes per course.
        QCOMPARE(child<QLabel>("pnl_ts_stutime")->text(), QStringLiteral("45"));
        QCOMPARE(status(), kLoggedIn);
        QVERIFY(!statusRed());
        QCOMPARE(m_flow->currentLearner(), QStringLiteral("张三学员"));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(child<QAbstractButton>("Btn_onelog")->isEnabled());
        QVERIFY(log().contains(kOpening));
        QVERIFY(log().contains(kFilling));
        QVERIFY(!log().contains(u.password));
    }

    void wrongPassword()
    {
        const SimUser& u = kUsers.at(0);
        addLearner(QStringLiteral("前一位学员"), m_sim.url(QStringLiteral("/portal/login.action")), u.account,
            u.password);
        QCOMPARE(AwaitTask::await(m_flow->login(QStringLiteral("前一位学员"))), LoginOutcome::LoggedIn);
        QVERIFY(m_sim.expire(u.account));
        addSimLearner(u, QStringLiteral("not-the-password"));
        const int failedBefore = counter(u.account, "loginsFailed");
        // By name, as a script logs in: the 登陆 button would open another
        // learner than the window's own in a window of its own.
        QVERIFY(!AwaitTask::await(m_panel->loginByName(QStringLiteral("张三学员"))));

        QCOMPARE(counter(u.account, "loginsFailed"), failedBefore + 2);
        QCOMPARE(status(), kStillShown);
        QCOMPARE(m_messages, QStringList { kLoginFailed });
        QVERIFY(statusRed());
        QCOMPARE(m_flow->currentLearner(), QStringLiteral("前一位学员"));
        QVERIFY(log().contains(kRetrying));
        QVERIFY(log().contains(waitText(10000)));
        QVERIFY(!log().contains(QStringLiteral("not-the-password")));
        QVERIFY(child<QAbstractButton>("Btn_onelog")->isEnabled());
    }

    void pageWithoutLoginForm()
    {
        addLearner(QStringLiteral("无口学员"), m_fixtures.url(QStringLiteral("no-form.html")).toString(),
            QStringLiteral("acc"), QStringLiteral("pw"));
        loginThroughPanel(QStringLiteral("无口学员"));

        const QString noFields
            = QStringLiteral("找不到登陆口！！！！！自动登陆失败！。可能的原因：系统中学员：无口学员"
                             "  的登陆网址不是Veltrano的登陆前有登陆口的那个网址 "
                             "或有学员帐号已在软件中登陆。错误代号：1-1");
        QCOMPARE(status(), noFields);
        QCOMPARE(log().count(noFields), 2);
        QVERIFY(log().contains(kRetrying));
        QCOMPARE(m_messages, QStringList { kLoginFailed });
        QVERIFY(statusRed());
    }

    // The box sends the user to the status bar, which a narrow window cuts:
    // the box carries the whole status as its detail.
    void failureBoxCarriesTheStatus()
    {
        addLearner(QStringLiteral("无口学员二"), m_fixtures.url(QStringLiteral("no-form.html")).toString(),
            QStringLiteral("acc"), QStringLiteral("pw"));
        m_window->setMessageAnswerer({});
        openPanel();
        auto* list = child<QComboBox>("cbb_userlist");
        list->setCurrentIndex(list->findText(QStringLiteral("无口学员二")));
        QTest::mouseClick(child<QAbstractButton>("btn_log"), Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = m_window->findChild<QMessageBox*>(QStringLiteral("kovrelMessage"))), kLoginTimeoutMs);
        QCOMPARE(box->text(), kLoginFailed);
        QVERIFY2(
            box->detailedText().contains(QStringLiteral("错误代号：1-1")), qPrintable(box->detailedText()));
        QCOMPARE(box->detailedText(), status());
        box->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isVisible(), kLoginTimeoutMs);
    }

    void storedAddressInCapitals()
    {
        const SimUser& u = kUsers.at(0);
        const QString upper = QStringLiteral("  HTTP://%1/PORTAL/LOGIN.ACTION ").arg(m_sim.host());
        addLearner(QStringLiteral("大写学员"), upper, u.account, u.password);
        const int before = hits(QStringLiteral("/portal/login.action"));
        loginThroughPanel(QStringLiteral("大写学员"));
        QCOMPARE(status(), kLoggedIn);
        QCOMPARE(hits(QStringLiteral("/portal/login.action")), before + 2); // the page, then the form
        QCOMPARE(hits(QStringLiteral("/PORTAL/LOGIN.ACTION")), 0);
    }

    void tab0AlreadyOnLoginAddress()
    {
        const SimUser& u = kUsers.at(0);
        addSimLearner(u);
        loadTab0(QUrl(m_sim.url(QStringLiteral("/portal/login.action"))));
        const int before = hits(QStringLiteral("/portal/login.action"));
        loginThroughPanel(QStringLiteral("张三学员"));
        QCOMPARE(status(), kLoggedIn);
        QCOMPARE(hits(QStringLiteral("/portal/login.action")), before + 1); // only the form
    }

    void secondTabDiscardedFirst()
    {
        addSimLearner(kUsers.at(0));
        loadTab0(m_fixtures.url(QStringLiteral("user-blanks.html")));
        QVERIFY(AwaitTask::await(m_window->page().clickLink(0, {}, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->tabs().count(), 2, 30000);
        QCOMPARE(m_window->tabs().currentIndex(), 1);

        openPanel();
        QTest::mouseClick(child<QAbstractButton>("btn_log"), Qt::LeftButton);
        QCOMPARE(m_window->tabs().count(), 1);
        QCOMPARE(m_window->tabs().currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isVisible(), kLoginTimeoutMs);
        QCOMPARE(status(), kLoggedIn);
    }

    void hostilePasswords_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("stored");
        QTest::newRow("quotes") << 1 << kUsers.at(1).password;
        QTest::newRow("backslash") << 2 << kUsers.at(2).password;
        QTest::newRow("script end tag") << 3 << kUsers.at(3).password;
        QTest::newRow("newline") << 4 << QStringLiteral("new\nline");
    }

    void hostilePasswords()
    {
        QFETCH(int, user);
        QFETCH(QString, stored);
        const SimUser& u = kUsers.at(user);
        addSimLearner(u, stored);
        const int before = counter(u.account, "loginsOk");
        loginThroughPanel(u.displayName + QStringLiteral("学员"));
        QCOMPARE(status(), kLoggedIn);
        QCOMPARE(counter(u.account, "loginsOk"), before + 1);
        QCOMPARE(counter(u.account, "loginsFailed"), 0);
        QVERIFY(!log().contains(stored));
    }

    void currentUser_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("result");
        QTest::newRow("name with blanks around it") << "user-blanks.html"
                                                    << "  张 三  " << true;
        QTest::newRow("no log-out marker") << "no-logout.html"
                                           << "(before)" << false;
        QTest::newRow("nothing between the markers") << "user-empty.html"
                                                     << "" << false;
        QTest::newRow("greeting outside the stretch") << "user-outside.html"
                                                      << "" << false;
        QTest::newRow("markup in the name") << "user-markup.html"
                                            << "<b>王五</b>" << true;
        QTest::newRow("login page") << "no-form.html"
                                    << "(before)" << false;
    }

    void currentUser()
    {
        QFETCH(QString, page);
        QFETCH(QString, label);
        QFETCH(bool, result);
        loadTab0(m_fixtures.url(page));
        m_window->showCurrentUser(QStringLiteral("(before)"));
        m_window->setStatusFailed(true);

        QCOMPARE(AwaitTask::await(m_flow->readCurrentUser()), result);
        auto* user = child<QLabel>("lbl_username");
        QCOMPARE(user->text(), label);
        QCOMPARE(user->textFormat(), Qt::PlainText);
        auto* tray = m_window->findChild<QSystemTrayIcon*>();
        QVERIFY(tray);
        QVERIFY(tray->toolTip().contains(label.toHtmlEscaped()) || tray->toolTip().contains(label));
        QCOMPARE(statusRed(), label == QLatin1String("(before)"));
    }

    void currentUserAfterAnyTabLoad()
    {
        loadTab0(m_fixtures.url(QStringLiteral("user-blanks.html")));
        auto* user = child<QLabel>("lbl_username");
        QTRY_COMPARE_WITH_TIMEOUT(user->text(), QStringLiteral("  张 三  "), 10000);
        QCOMPARE(
            m_window->findChild<QSystemTrayIcon*>()->toolTip(), QStringLiteral("当前登陆学员：  张 三  "));

        // A load in tab 1 refreshes the label from tab 0.
        m_window->showCurrentUser(QStringLiteral("stale"));
        QVERIFY(AwaitTask::await(m_window->page().clickLink(0, {}, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->tabs().count(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(user->text(), QStringLiteral("  张 三  "), 30000);
    }

    // Every page load reads the user; a window that closes meanwhile leaves
    // the reading to end on its own, touching nothing of the window.
    void windowClosedWhileReadingTheUser()
    {
        loadTab0(m_fixtures.url(QStringLiteral("user-blanks.html")));
        m_flow->refreshCurrentUser();
        m_flow->refreshCurrentUser(); // folded into one more reading after the first
        m_learner.reset();
        m_window = nullptr;
        m_flow = nullptr;
        m_panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            log().contains(QStringLiteral("reading the logged-in user: tab 0: ")), 30000);
        QTest::qWait(200);
    }

    void reLoginAfterExpiry()
    {
        const SimUser& u = kUsers.at(0);
        addSimLearner(u);
        loginThroughPanel(QStringLiteral("张三学员"));
        QCOMPARE(status(), kLoggedIn);
        QVERIFY(m_sim.expire(u.account));
        loadTab0(QUrl(m_sim.url(QStringLiteral("/portal/index.action"))));
        QVERIFY(AwaitTask::await(m_flow->isLoggedOut()));

        const int before = counter(u.account, "loginsOk");
        QCOMPARE(AwaitTask::await(m_flow->relogin()), LoginOutcome::LoggedIn);
        QCOMPARE(counter(u.account, "loginsOk"), before + 1);
        QVERIFY(!AwaitTask::await(m_flow->isLoggedOut()));
        QCOMPARE(status(), waitText(6000));
        QCOMPARE(m_window->tabs().count(), 1);
    }

    void reLoginReentersSpecialClass_data()
    {
        QTest::addColumn<int>("classIndex");
        QTest::addColumn<QString>("classPath");
        QTest::newRow("index 0: second 进入") << 0 << "/portal/class.action?id=1";
        QTest::newRow("index 4: sixth 进入") << 4 << "/portal/class.action?id=5";
    }

    void reLoginReentersSpecialClass()
    {
        QFETCH(int, classIndex);
        QFETCH(QString, classPath);
        const SimUser& u = kUsers.at(5);
        addSimLearner(u);
        loginThroughPanel(u.displayName + QStringLiteral("学员"));
        QCOMPARE(status(), kLoggedIn);
        QVERIFY(m_sim.expire(u.account));

        QCOMPARE(reloginIntoClass(classIndex), std::optional<bool>(true));
        QCOMPARE(m_window->tabs().count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->tabs().url(0), m_sim.url(classPath), 30000);
        QVERIFY(log().contains(kClassReentry + waitText(10000)));
        QCOMPARE(status(), waitText(6000));
    }

    void reLoginWithoutSecondTabFails()
    {
        const SimUser& u = kUsers.at(6); // one class: the sixth 进入 does not exist
        addSimLearner(u);
        loginThroughPanel(u.displayName + QStringLiteral("学员"));
        QVERIFY(m_sim.expire(u.account));
        QCOMPARE(reloginIntoClass(4), std::optional<bool>(false));
        QCOMPARE(counter(u.account, "loginsOk"), 2);
    }

    void closeDuringPageWait()
    {
        // The portal's home page hangs far beyond the page wait's bound.
        const QJsonObject slow { { QStringLiteral("path"), QStringLiteral("/portal/index.action") },
            { QStringLiteral("delayMs"), 600000 } };
        SimServer sim(scenario({ { QStringLiteral("slow"), QJsonArray { slow } } }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        cleanup();
        build(sim);
        addLearner(QStringLiteral("慢学员"), sim.url(QStringLiteral("/portal/index.action")),
            QStringLiteral("zhang"), QStringLiteral("secret"));
        openPanel();
        QTest::mouseClick(child<QAbstractButton>("btn_log"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(), kOpening, 10000);
        QTest::mouseClick(child<QAbstractButton>("btn_closeOneLog"), Qt::LeftButton);
        QVERIFY(!m_panel->isVisible());
        QVERIFY(child<QAbstractButton>("Btn_onelog")->isEnabled());

        // The login goes on at once and still reports its outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), kLoginTimeoutMs);
        QCOMPARE(m_messages, QStringList { kLoginFailed });
        QVERIFY(!log().contains(kNetFailed));
        QVERIFY(log().contains(kFilling));
    }

    // The form posts to an address of its own: after a refused first try the
    // second one starts again from the login address, not from the post target.
    void retryStartsFromTheLoginAddress()
    {
        const QString action = QStringLiteral("/portal/login/submit.action");
        SimServer sim(scenario({}, { { QStringLiteral("loginAction"), action } }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        cleanup();
        build(sim);
        const SimUser& u = kUsers.at(0);
        addLearner(QStringLiteral("张三学员"), sim.url(QStringLiteral("/portal/login.action")), u.account,
            u.password);
        QCOMPARE(sim.post(QStringLiteral("/__sim/refuse-logins?times=1")), 200);

        loginThroughPanel(QStringLiteral("张三学员"));
        QVERIFY(log().contains(kRetrying));
        QCOMPARE(status(), kLoggedIn);
        QCOMPARE(sim.user(u.account).value(QStringLiteral("loginsOk")).toInt(), 1);
        QCOMPARE(sim.user(u.account).value(QStringLiteral("loginsFailed")).toInt(), 1);
        QVERIFY(m_messages.isEmpty());
    }

    // A submit that lands on an error page has no form either: not a login.
    void errorPageAfterSubmitIsNoLogin()
    {
        const QJsonObject error { { QStringLiteral("path"), QStringLiteral("/portal/index.action") },
            { QStringLiteral("status"), 500 } };
        SimServer sim(scenario({ { QStringLiteral("errors"), QJsonArray { error } } }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        cleanup();
        build(sim);
        const SimUser& u = kUsers.at(0);
        addLearner(QStringLiteral("张三学员"), sim.url(QStringLiteral("/portal/login.action")), u.account,
            u.password);

        loginThroughPanel(QStringLiteral("张三学员"));
        QCOMPARE(status(), kNoUser);
        QVERIFY(statusRed());
        QCOMPARE(m_messages, QStringList { kLoginFailed });
        QVERIFY(!log().contains(kLoggedIn));
        QVERIFY(m_flow->currentLearner().isEmpty());
    }

    // Logged in by hand: the automatic re-login names the missing learner,
    // not the database.
    void reloginWithoutChosenLearner()
    {
        QCOMPARE(AwaitTask::await(m_flow->relogin()), LoginOutcome::NoLearner);
        QCOMPARE(status(),
            QStringLiteral(
                "自动重新登陆失败！原因：没有通过“一键登陆”选择学员，软件不知道用哪个帐号重新登陆。"));
        QVERIFY(!log().contains(QStringLiteral("数据库")));
    }

    void pageWaitIsBounded()
    {
        const QJsonObject slow { { QStringLiteral("path"), QStringLiteral("/portal/index.action") },
            { QStringLiteral("delayMs"), 600000 } };
        SimServer sim(scenario({ { QStringLiteral("slow"), QJsonArray { slow } } }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        cleanup();
        build(sim);
        addLearner(QStringLiteral("慢学员"), sim.url(QStringLiteral("/portal/index.action")),
            QStringLiteral("zhang"), QStringLiteral("secret"));
        loginThroughPanel(QStringLiteral("慢学员"));
        QCOMPARE(status(), kNetFailed);
        QCOMPARE(m_messages, QStringList { kLoginFailed });
        QVERIFY(statusRed());
    }

    void networkFailureTellsTheEngineReason_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("reason");
        QTcpServer probe; // free a moment ago: nothing listens there now
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QTest::addColumn<QString>("hint");
        QTest::newRow("portal down") << closed << QStringLiteral("ERR_CONNECTION_REFUSED") << QString();
        // The test's engine resolves no name but the loopback's: these fail here.
        QTest::newRow("the placeholder host of a first start")
            << Settings::placeholderHost() << QStringLiteral("ERR_NAME_NOT_RESOLVED")
            << QStringLiteral(
                   "学员的登陆网址用的还是示例主机 portal.veltrano.example：请点工具栏的“设置”按钮");
        QTest::newRow("a host that does not resolve")
            << QStringLiteral("portal.mistyped.example") << QStringLiteral("ERR_NAME_NOT_RESOLVED")
            << QStringLiteral("找不到主机 portal.mistyped.example：");
    }

    void networkFailureTellsTheEngineReason()
    {
        QFETCH(QString, host);
        QFETCH(QString, reason);
        QFETCH(QString, hint);
        addLearner(QStringLiteral("远程学员"), QStringLiteral("http://%1/portal/login.action").arg(host),
            QStringLiteral("zhang"), QStringLiteral("secret"));
        loginThroughPanel(QStringLiteral("远程学员"));
        // The existing text first, then what the engine said and for which host.
        QVERIFY2(status().startsWith(kNetFailed), qPrintable(status()));
        QVERIFY2(status().contains(reason) && status().contains(host), qPrintable(status()));
        QVERIFY2(status().contains(hint), qPrintable(status()));
        // Where to set the host is named only where the host is the fault.
        QCOMPARE(status().contains(QStringLiteral("“设置”")), !hint.isEmpty());
        QVERIFY(log().contains(status()));
        QVERIFY(!log().contains(QStringLiteral("找不到登陆口")));
    }
};

KOVREL_GUI_TEST_MAIN(TestLogin)
#include "tst_login.moc"
