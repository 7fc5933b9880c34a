#include "app/StartupFiles.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/LogText.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "courses/CourseList.h"
#include "courses/CourseSelectDialog.h"
#include "support/GuiTestMain.h"
#include "support/RefusedPort.h"
#include "support/RunScript.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusLine.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <optional>

// The English interface: what the window shows is translated, what the log
// keeps stays the Chinese source that scripts read.
class TestLanguage : public QObject {
    Q_OBJECT

private:
    static QString logText(const TempStore& data) { return TestFiles::logOf(data.dataDir()); }

    static QVariant evaluate(QWebEngineView* view, const QString& script) { return runScript(view, script); }

    static QMessageBox* shownBox(const QWidget& window)
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                box = window.findChild<QMessageBox*>(QStringLiteral("kovrelMessage"));
                return box && box->isVisible();
            },
            10000);
        return box && box->isVisible() ? box : nullptr;
    }

private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("userLanguages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("setting zh over an English desktop") << "zh" << QStringList { "en-US" } << "zh";
        QTest::newRow("setting en over a Chinese desktop") << "en" << QStringList { "zh-CN" } << "en";
        QTest::newRow("English desktop") << "" << QStringList { "en-GB", "en" } << "en";
        QTest::newRow("Chinese desktop") << "" << QStringList { "zh-Hans-CN", "zh-CN", "zh" } << "zh";
        QTest::newRow("first language spoken wins")
            << "" << QStringList { "fr-FR", "en-US", "zh-CN" } << "en";
        QTest::newRow("nothing spoken: the source") << "" << QStringList { "fr-FR", "de" } << "zh";
        QTest::newRow("C locale: the source") << "" << QStringList { "C" } << "zh";
    }

    void choose()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, userLanguages);
        QFETCH(QString, expected);
        QCOMPARE(Language::choose(setting, userLanguages), expected);
    }

    void setting_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("fellBack");
        QTest::newRow("en") << "en"
                            << "en" << false;
        QTest::newRow("zh, spaced") << " zh "
                                    << "zh" << false;
        QTest::newRow("empty: the locale") << ""
                                           << "" << false;
        QTest::newRow("unknown language") << "fr"
                                          << "" << true;
    }

    void setting()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        QFETCH(bool, fellBack);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("kovrel.ini"));
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[ui]\nlanguage=" + written.toUtf8() + "\n");
        ini.close();
        const Result<Settings> s = Settings::load(file);
        QVERIFY(s);
        QCOMPARE(s->language, read);
        QCOMPARE(s->fallbacks.join(QLatin1Char('\n')).contains(QStringLiteral("ui/language")), fellBack);
    }

    // Page texts become arguments: one holding "%2" or "%1" is never filled again.
    void composedFillsOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "张三"
                               << "课程甲"
                               << "学员 张三：课程甲。";
        QTest::newRow("marker in the first") << "50%2"
                                             << "课程甲"
                                             << "学员 50%2：课程甲。";
        QTest::newRow("marker in the second") << "张三"
                                              << "%1%1"
                                              << "学员 张三：%1%1。";
    }

    void composedFillsOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        const LogText text = LogText::composed("学员 %1：%2", first, second) + LogText(QStringLiteral("。"));
        QCOMPARE(text.source(), expected);
        // No translation of this template: shown as its source.
        QCOMPARE(text.shown(), expected);
    }

    // Last: the English translation stays installed for the rest of the process.
    void englishWindow()
    {
        QVERIFY(Language::install(QStringLiteral("en")));
        TempStore data;
        QVERIFY(data.isValid());
        AppLog::instance().openFile(data.dataDir());
        Settings settings;
        Clock clock(0.01);
        // Never shown: the start-up load would go to the store's home page, off this machine.
        MainWindow window(settings, clock, data.store(), data.dataDir());

        QCOMPARE(window.windowTitle(), QStringLiteral("Veltrano study assistant Z2016-02 (kovrel)"));
        QCOMPARE(window.findChild<QAbstractButton*>(QStringLiteral("Btn_onelog"))->text(),
            QStringLiteral("Login"));
        QCOMPARE(window.findChild<QAbstractButton*>(QStringLiteral("Btn_report"))->text(),
            QStringLiteral("Report"));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("StatusBar1_panel0"))->text(),
            QStringLiteral("Status:"));

        // A composed status text: the translation filled with the same number, the log in Chinese.
        window.setStatus(waitStatus(6000));
        auto* status = window.findChild<StatusLine*>(QStringLiteral("StatusBar1"));
        QCOMPARE(status->text(), QStringLiteral("Waiting for the page to show: pausing 6000 ms."));
        // A text from outside (a page's course name) has no translation and shows as it is.
        window.setStatus(QStringLiteral("课程：安全生产 %1"));
        QCOMPARE(status->text(), QStringLiteral("课程：安全生产 %1"));

        // An empty address refuses with a message box in English; the log keeps the source.
        window.findChild<QAbstractButton*>(QStringLiteral("Btn_ref"))->click();
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = window.findChild<QMessageBox*>(QStringLiteral("kovrelMessage"))) != nullptr
                && box->isVisible(),
            10000);
        QCOMPARE(box->text(), QStringLiteral("Please enter an address!"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Notice"));
        box->button(QMessageBox::Ok)->click();

        // The course choice confirmed with nothing ticked: its own reminder box, in English too.
        CourseList courses;
        CourseSelectDialog choice(courses, &window);
        choice.open();
        choice.findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
        QMessageBox* reminder = nullptr;
        QTRY_VERIFY(
            (reminder = choice.findChild<QMessageBox*>(QStringLiteral("checkselReminder"))) != nullptr);
        QCOMPARE(reminder->text(), QStringLiteral("Please choose the courses to study first!"));
        reminder->accept();
        choice.reject();

        // This test has no session bus: the keyring button is off and says why, in English.
        SettingsDialog settingsDialog(
            data.dataDir() + QStringLiteral("kovrel.ini"), data.store(), window, &window);
        settingsDialog.openDialog();
        auto* toKeyring = settingsDialog.findChild<QPushButton*>(QStringLiteral("toKeyring"));
        QVERIFY(!toKeyring->isEnabled());
        QCOMPARE(toKeyring->toolTip(),
            QStringLiteral("There is no desktop session bus (D-Bus): no keyring can be used."));
        settingsDialog.reject();

        const QString log = logText(data);
        QVERIFY2(log.contains(QStringLiteral("message: 请您先选择要自动换课学习的课程！")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("软件等待网页显示，软件暂停6000毫秒！")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("message: 请输入网址！")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Waiting for the page")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Please enter")), qPrintable(log));
    }

    // In English: the start page that tab 0 falls back to is the English one,
    // with the facts filled in as text; the help page written on a first start
    // is English; a failed start-up write is told in English while the log
    // (and the command line) keep the Chinese source.
    void englishPagesAndStartupFailures()
    {
        // Run alone, englishWindow has not installed it.
        if (Language::current() != QLatin1String("en"))
            QVERIFY(Language::install(QStringLiteral("en")));
        const RefusedPort refused;
        QVERIFY(refused.port() > 0);
        const QString home = QStringLiteral("http://%1/portal/index.action").arg(refused.hostAndPort());
        TempStore data(home);
        QVERIFY(data.isValid());
        AppLog::instance().openFile(data.dataDir());
        Settings settings;
        settings.filePath = QStringLiteral("/home/用户/.config/pelmar/kovrel<b>.ini");
        settings.portalHost = QStringLiteral("portal.veltrano.example");
        Clock clock(0.01);
        MainWindow window(settings, clock, data.store(), data.dataDir());
        window.show();

        QWebEngineView* view = window.tabs().view(0);
        QTRY_COMPARE_WITH_TIMEOUT(
            view->title(), QStringLiteral("Welcome to the Veltrano study assistant"), 60000);
        const QString page = evaluate(view, QStringLiteral("document.body.innerText")).toString();
        for (const QString& needed : { QStringLiteral("Add a learner"),
                 QStringLiteral("“Settings” in the toolbar"), home, settings.filePath, settings.portalHost })
            QVERIFY2(page.contains(needed), qPrintable(needed));
        QCOMPARE(
            evaluate(view, QStringLiteral("document.querySelectorAll('#settingsFile b').length")).toInt(), 0);
        QCOMPARE(evaluate(view, QStringLiteral("document.getElementById('helpLink').href")).toString(),
            QUrl::fromLocalFile(DataFolder::helpPath(data.dataDir())).toString(QUrl::FullyEncoded));

        // A first start in English writes the English help page under the usual name.
        const QString fresh = data.dataDir() + QStringLiteral("fresh/");
        const QList<LogText> none = StartupFiles::prepare(
            fresh, TempStore::kPassword, home, LearnerStore::KdfStrength::Minimum, Language::current());
        QVERIFY2(none.isEmpty(), qPrintable(none.value(0).source()));
        QFile written(DataFolder::helpPath(fresh));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString helpText = QString::fromUtf8(written.readAll());
        QVERIFY(helpText.contains(QStringLiteral("<html lang=\"en\">")));
        QVERIFY(helpText.contains(QStringLiteral("user guide")));

        // A data folder that cannot be made: each file's failure names the folder's.
        QFile blocker(data.dataDir() + QStringLiteral("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString blocked = blocker.fileName() + QStringLiteral("/sub/");
        const QList<LogText> failures = StartupFiles::prepare(
            blocked, TempStore::kPassword, home, LearnerStore::KdfStrength::Minimum, Language::current());
        QCOMPARE(failures.size(), 2);
        const LogText& failure = failures.at(1);
        const QString help = DataFolder::helpPath(blocked);
        QVERIFY2(failure.source().startsWith(
                     QStringLiteral("无法写入文件 %1：无法建立数据文件夹 %2").arg(help, blocker.fileName())),
            qPrintable(failure.source()));
        // Shown the way the start-up shows it: a critical box that is not waited for.
        QCoro::Task<> told = window.showMessage(MessageIcon::Critical, failure);
        QMessageBox* box = shownBox(window);
        QVERIFY(box);
        QVERIFY2(box->text().startsWith(
                     QStringLiteral("Cannot write the file %1: Cannot create the data folder %2")
                         .arg(help, blocker.fileName())),
            qPrintable(box->text()));
        QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
        box->button(QMessageBox::Ok)->click();
        QVERIFY2(logText(data).contains(QStringLiteral("message: ") + failure.source()),
            qPrintable(logText(data)));
        QVERIFY(!logText(data).contains(QStringLiteral("Cannot write")));
    }
};

KOVREL_GUI_TEST_MAIN(TestLanguage)

#include "tst_language.moc"
