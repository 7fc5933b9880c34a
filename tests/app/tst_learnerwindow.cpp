// One window as the application wires it: what its toolbar buttons and its
// start-up load lead to.
#include "app/Application.h"
#include "app/LearnerWindow.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "courses/CheckReport.h"
#include "courses/PortalCheck.h"
#include "store/LearnerStore.h"
#include "support/GuiTestMain.h"
#include "support/HttpStub.h"
#include "support/SimServer.h"
#include "support/TempStore.h"
#include "support/UrlRecorder.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

// Drives a LearnerWindow through mouse clicks on widgets looked up by object name, then checks the
// dialogs, tables, captions and messages that result. Tests that need a window create a temporary
// store first and the window on top of it, mostly through build(), and cleanup() takes both down
// again after every test and data row. The portal checks share openCheckDialog(), which stores a
// learner whose address points at a simulated server and clicks through to the check dialog.
// Results arrive through the event loop, so the tests wait with the QTRY macros before they
// compare. The caption test at the end uses no window.
class TestLearnerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStore> m_data;
    Settings m_settings;
    Clock m_clock { 0.01 };
    // Filled only by learnerDialogBoxIsOnTop(). It is a member rather than a local so that it
    // outlives the window built on it, even when a failed check leaves the test early.
    std::unique_ptr<LearnerStore> m_unreadable;
    std::unique_ptr<LearnerWindow> m_learner;
    QStringList m_messages;

    // Dereferences m_learner, so it may be used only after build() or a test has created the
    // window.
    MainWindow& window() { return m_learner->window(); }

    // Settings that a test wants to change must be set before this call, as
    // newerVersionIsToldThenHinted() does with updateHost.
    void build()
    {
        m_data = std::make_unique<TempStore>(QStringLiteral("about:blank"));
        QVERIFY(m_data->isValid());
        AppLog::instance().openFile(m_data->dataDir());
        m_learner = std::make_unique<LearnerWindow>(m_settings, m_clock, m_data->store(), m_data->dataDir());
        m_messages.clear();
        // Records each text and returns an empty optional, which names no button. Tests can then
        // compare m_messages with the exact list they expect.
        window().setMessageAnswerer([this](const QString& text) {
            m_messages << text;
            return std::optional<QMessageBox::StandardButton>();
        });
    }

    // Learner 学员 of `sim`, and the check dialog opened for it from the
    // one-key-login panel; nullptr when it did not open.
    QDialog* openCheckDialog(const SimServer& sim)
    {
        // Account and password match the user "zhang" in the JSON that both portal tests give
        // their server, and the address is replaced by the server's own. Changing one side alone
        // would make the login data disagree.
        Learner learner = TempStore::learner(QStringLiteral("学员"), QStringLiteral("secret"));
        learner.url = sim.url(QStringLiteral("/portal/login.action"));
        learner.account = QStringLiteral("zhang");
        if (m_data->store().add(learner) != StoreStatus::Ok)
            return nullptr;
        window().show();
        QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("Btn_onelog")), Qt::LeftButton);
        // The button can exist while its panel is still hidden, so finding it is not enough. The
        // wait for visibility comes before the click on it.
        auto* check = window().findChild<QPushButton*>(QStringLiteral("btn_logCheck"));
        if (!check || !QTest::qWaitFor([check] { return check->isVisible(); }))
            return nullptr;
        QTest::mouseClick(check, Qt::LeftButton);
        auto* dialog = window().findChild<QDialog*>(QStringLiteral("dlg_checkPortal"));
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isVisible(); }))
            return nullptr;
        return dialog;
    }

private slots:
    void cleanup()
    {
        // The window goes first because it was given the stores, then the store whose path lies in
        // the temporary data folder, and last the object that provides that folder. The settings
        // are reset too, or an updateHost set by one test would reach the next.
        m_learner.reset();
        m_unreadable.reset();
        m_data.reset();
        m_settings = Settings();
    }

    void learnerButtonOpensTheDialog()
    {
        build();
        window().show();
        QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("Btn_xygn")), Qt::LeftButton);
        auto* dialog = window().findChild<QDialog*>(QStringLiteral("Tfrm_xygl"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
    }

    // 检查门户 in the one-key-login panel: the check of the learner chosen
    // there, its lines in the dialog's table, the failed one with its page
    // analysis, and the dialog's button opens the folder that holds it.
    void portalCheckFromTheLoginPanel()
    {
        // The courseHeading entry is what sets this portal apart from the one in
        // portalCheckCanBeCancelled(), where the course step passes. Here the line 课程表格 is
        // expected to fail.
        SimServer sim(R"({"courseHeading": "课程名称", "users": [{"account": "zhang", "password": "secret",
                          "displayName": "张三", "courses": [{"name": "课程一", "requiredMinutes": 5}]}]})");
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        build();
        QDialog* dialog = openCheckDialog(sim);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("cbb_checkLearner"))->currentText(),
            QStringLiteral("学员"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btn_checkStart")), Qt::LeftButton);

        auto* summary = dialog->findChild<QLabel*>(QStringLiteral("lbl_checkSummary"));
        // The summary text serves as the sign that the check has ended, so the table is read only
        // after it appears.
        QTRY_VERIFY_WITH_TIMEOUT(summary->text().contains(QStringLiteral("门户检查")), 120000);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tbl_check"));
        QCOMPARE(table->rowCount(), 14);
        // Stays -1 when no row shows ✘, and the summary text is then printed as the reason. With
        // several failures the last one would win.
        int failed = -1;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 3)->text() == QStringLiteral("✘"))
                failed = row;
        }
        QVERIFY2(failed >= 0, qPrintable(summary->text()));
        QCOMPARE(table->item(failed, 0)->text(), QStringLiteral("课程表格"));
        // The step after the failed one must show as not walked, neither passed nor failed.
        QCOMPARE(table->item(failed + 1, 3)->text(), QStringLiteral("–"));
        // The cell shows only the file name, while its tooltip carries the full path.
        const QString dump = table->item(failed, 4)->toolTip();
        QVERIFY2(QFileInfo(dump).isFile(), qPrintable(dump));
        // absolutePath() cuts a path at its last slash. Both sides therefore give the same folder
        // only if dataDir() ends with a slash, which the path built for m_unreadable also relies
        // on.
        QCOMPARE(QFileInfo(dump).absolutePath(), QFileInfo(m_data->dataDir()).absolutePath());
        QCOMPARE(table->item(failed, 4)->text(), QFileInfo(dump).fileName());

        UrlRecorder recorder;
        // Takes over file addresses so that the click is recorded instead of opening a file
        // manager. The handler must be removed before the recorder, a local object, goes out of
        // scope.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btn_checkFolder")), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.opened, QList<QUrl> { QUrl::fromLocalFile(m_data->dataDir()) });
    }

    // 取消检查, or closing the dialog, ends the check after the step it is at:
    // the steps after it are not walked, the player it opened is closed, and
    // the dialog can start a check again.
    void portalCheckCanBeCancelled_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::addColumn<int>("after"); // the step whose line is decided when the user cancels
        QTest::addColumn<bool>("startsNothing"); // the player's start link is not clicked
        QTest::newRow("取消检查 after the login") << false << 3 << true;
        QTest::newRow("取消检查 while the player opens") << false << 9 << true;
        QTest::newRow("closing the dialog while the progress is awaited") << true << 13 << false;
    }

    void portalCheckCanBeCancelled()
    {
        QFETCH(bool, byClosing);
        QFETCH(int, after);
        QFETCH(bool, startsNothing);
        SimServer sim(R"({"users": [{"account": "zhang", "password": "secret", "displayName": "张三",
                          "courses": [{"name": "课程一", "requiredMinutes": 5}]}]})");
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        build();
        QDialog* dialog = openCheckDialog(sim);
        QVERIFY(dialog);
        auto* start = dialog->findChild<QPushButton*>(QStringLiteral("btn_checkStart"));
        auto* stop = dialog->findChild<QPushButton*>(
            byClosing ? QStringLiteral("btn_checkClose") : QStringLiteral("btn_checkCancel"));
        QVERIFY(start && stop);

        PortalCheck& check = m_learner->portalCheck();
        // Line numbers count from 1 and table rows from 0, so number 3 is row 2 and rows 0 to 2
        // are the passed ones. Lines decided without being walked do not trigger the click. The
        // zero timer delays it until control is back in the event loop, so the check is not
        // cancelled from inside its own signal.
        connect(&check, &PortalCheck::lineDecided, dialog,
            [dialog, stop, after](const CheckLine& line, int number) {
                if (number == after && line.walked())
                    QTimer::singleShot(0, dialog, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
            });
        QTest::mouseClick(start, Qt::LeftButton);
        // Waiting for the start first matters: the next wait would otherwise be met at once by a
        // check that has not begun.
        QTRY_VERIFY(check.running());
        QTRY_VERIFY_WITH_TIMEOUT(!check.running(), 120000);

        auto* summary = dialog->findChild<QLabel*>(QStringLiteral("lbl_checkSummary"));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tbl_check"));
        // With 14 rows, cancelling after step 3 must read 3 passed and 11 not checked, and
        // cancelling after step 13 must read 13 and 1.
        QCOMPARE(summary->text(),
            QStringLiteral("门户检查已取消：%1 项通过，%2 项未检查。")
                .arg(after)
                .arg(table->rowCount() - after));
        for (int row = 0; row < table->rowCount(); ++row) {
            QCOMPARE(table->item(row, 3)->text(), row < after ? QStringLiteral("✔") : QStringLiteral("–"));
            if (row >= after)
                QCOMPARE(table->item(row, 2)->text(), QStringLiteral("未检查：检查已取消"));
        }
        // One tab left means that the player's tab, if the check had opened it, is gone again.
        QCOMPARE(window().tabs().count(), 1);
        // The default of -1 makes a missing counter fail the comparison instead of passing as zero
        // clicks.
        if (startsNothing)
            QCOMPARE(sim.user(QStringLiteral("zhang")).value(QStringLiteral("startClicks")).toInt(-1), 0);
        QCOMPARE(dialog->isVisible(), !byClosing);
        QVERIFY(start->isEnabled());
    }

    // The report is made on first use; a second click shows the same window again.
    void reportButtonOpensOneReport()
    {
        build();
        window().show();
        auto* button = window().findChild<QPushButton*>(QStringLiteral("Btn_report"));
        QVERIFY(button);
        QVERIFY(!window().findChild<QDialog*>(QStringLiteral("reportWindow")));
        QTest::mouseClick(button, Qt::LeftButton);
        // A QPointer turns null if closing deletes the window, so the last check would fail
        // cleanly instead of using a dangling pointer.
        QPointer<QDialog> report = window().findChild<QDialog*>(QStringLiteral("reportWindow"));
        QVERIFY(report);
        QTRY_VERIFY(report->isVisible());
        report->close();
        QTest::mouseClick(button, Qt::LeftButton);
        // A second window made by the second click would raise this count to 2.
        QCOMPARE(window().findChildren<QDialog*>(QStringLiteral("reportWindow")).size(), 1);
        QTRY_VERIFY(report && report->isVisible());
    }

    // A box about the database opens over the learner dialog and can be answered there.
    void learnerDialogBoxIsOnTop_data()
    {
        QTest::addColumn<bool>("storeWorks");
        QTest::newRow("database works: the dialog is on top") << true;
        QTest::newRow("database cannot be read: its box is on top") << false;
    }

    void learnerDialogBoxIsOnTop()
    {
        QFETCH(bool, storeWorks);
        // Set up by hand instead of through build(), because the store differs by row and no
        // message answerer may be installed: the second row looks for a real message box.
        m_data = std::make_unique<TempStore>(QStringLiteral("about:blank"));
        QVERIFY(m_data->isValid());
        AppLog::instance().openFile(m_data->dataDir());
        m_unreadable = std::make_unique<LearnerStore>(
            m_data->dataDir() + QStringLiteral("none.fgb"), TempStore::kPassword);
        LearnerStore& store = storeWorks ? m_data->store() : *m_unreadable;
        m_learner = std::make_unique<LearnerWindow>(m_settings, m_clock, store, m_data->dataDir());
        window().show();
        QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("Btn_xygn")), Qt::LeftButton);
        auto* dialog = window().findChild<QDialog*>(QStringLiteral("Tfrm_xygl"));
        QTRY_VERIFY(dialog->isVisible());
        if (storeWorks) {
            // activeModalWidget() gives the topmost modal window, so equality with the dialog
            // shows that nothing modal lies over it.
            QTRY_COMPARE(QApplication::activeModalWidget(), dialog);
            QVERIFY(!window().findChild<QMessageBox*>(QStringLiteral("kovrelMessage")));
            return;
        }
        // The box may be deleted once it is answered, so the wait after the click accepts either a
        // null pointer or a hidden box. The search is repeated on each try because the box may not
        // exist yet at the first one.
        QPointer<QMessageBox> box;
        QTRY_VERIFY(
            (box = window().findChild<QMessageBox*>(QStringLiteral("kovrelMessage"))) && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("连接数据库出错!"));
        QTRY_COMPARE(QApplication::activeModalWidget(), box.data());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!box || !box->isVisible());
        QVERIFY(dialog->isVisible());
        // With the box answered, the dialog must be the topmost modal window again.
        QTRY_COMPARE(QApplication::activeModalWidget(), dialog);
    }

    // After the start-up load: the notice, then the hint on the maker's-page button.
    void newerVersionIsToldThenHinted()
    {
        HttpStub server([](const std::string& path, const std::string&) {
            if (path != "/update.html")
                return HttpStub::Reply { 404, "missing" };
            return HttpStub::Reply { 200,
                QStringLiteral("[kovrel.exe]\r\n更新日期=2016-7-19\r\n").toUtf8().toStdString(),
                "text/plain" };
        });
        // Set before build() so that the window is constructed with the stub's address. The same
        // host is expected in the notice text below.
        m_settings.updateHost = server.host();
        build();
        auto* maker = window().findChild<QPushButton*>(QStringLiteral("Btn_myhome"));
        QCOMPARE(maker->text(), QStringLiteral("最新软件"));
        window().show();
        QTRY_COMPARE_WITH_TIMEOUT(maker->text(), QStringLiteral("有新软件"), 30000);
        // Compared without a wait, which holds because the notice is recorded before the caption
        // changes. The whole list is compared, so a repeated notice would fail too.
        QCOMPARE(m_messages,
            QStringList {
                QStringLiteral("检测到本挂机软件有更新，请到%1中下载最新软件。").arg(server.host()) });
    }

    void standardButtonsReadChinese()
    {
        // The translations are installed before the box is created, so its buttons get their
        // captions with the Chinese texts already available.
        QVERIFY(Application::installQtTranslations());
        QDialogButtonBox box(
            QDialogButtonBox::Ok | QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        const QList<QPair<QDialogButtonBox::StandardButton, QString>> expected {
            { QDialogButtonBox::Ok, QStringLiteral("确定") },
            { QDialogButtonBox::Yes, QStringLiteral("是") },
            { QDialogButtonBox::No, QStringLiteral("否") },
            { QDialogButtonBox::Cancel, QStringLiteral("取消") },
        };
        // The pattern removes a bracketed access key whole, so "取消(&C)" becomes "取消", while a bare
        // "&" loses only that sign.
        for (const auto& [button, text] : expected) {
            // Access keys aside ("是(&Y)"), the caption is the Chinese word.
            const QString caption
                = box.button(button)->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            QCOMPARE(caption, text);
        }
    }
};

KOVREL_GUI_TEST_MAIN(TestLearnerWindow)
#include "tst_learnerwindow.moc"
