/*
 * Drives the learner dialog as a user would, by typing into its fields, choosing from its lists
 * and pressing its buttons, then compares three things: the messages the shell recorded, the
 * widgets, and the rows in a temporary store. Each test gets a new store, shell and dialog from
 * init(), and the dialog works on references to them, so they must be destroyed after it. Learners
 * put straight into the store reach the dialog's lists through reopen(). Messages may arrive after
 * the click that causes them, so press() waits for a total count before a test looks at the
 * results.
 */
#include "core/Settings.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"
#include "store/MinutesBox.h"

#include "support/NamedChild.h"
#include "support/RecordingShell.h"
#include "support/TempStore.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <memory>

namespace {

const QString kDbError = QStringLiteral("连接数据库出错!");

// The tests count on what this builds from a name: the account is the name plus "-acc", as in
// "Bob-acc", and the password is "pw" unless given.
Learner learner(const QString& name, const QString& password = QStringLiteral("pw"))
{
    return TempStore::learner(name, password);
}

// Returns the entries in display order, so a comparison with the stored names checks the order as
// well.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestLearnerDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStore> m_data;
    // Stays null except in the test that needs a store it cannot open; that test points m_store
    // here.
    std::unique_ptr<LearnerStore> m_unreadable;
    // Does not own the store. It points into m_data or at m_unreadable and has to be set again
    // whenever the owner is replaced.
    LearnerStore* m_store = nullptr;
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<LearnerDialog> m_dialog;
    Settings m_settings;

    // Finds a child of the current dialog by object name. The lookup is repeated on each call, so
    // it still works after a test has replaced the dialog.
    template <typename T = QLineEdit> T* w(const char* name) { return namedChild<T>(m_dialog.get(), name); }

    // Replaces the field's whole content. An empty text types nothing after the clear, which is
    // how tests empty a field.
    void type(const char* field, const QString& text)
    {
        auto* edit = w(field);
        edit->clear();
        // Keys cannot type control or format characters; they come in by pasting.
        const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        // One such character sends the whole text in by insertion: "Ann\nBob" arrives in one
        // piece.
        if (control)
            edit->insert(text);
        else
            QTest::keyClicks(edit, text);
    }

    // Types into the line edit inside the box, over the selected old value. It neither presses
    // Enter nor leaves the box, so the text stays as typed, and tests can check what happens to an
    // unfinished entry.
    void typeMinutes(const char* box, const QString& text)
    {
        auto* minutes = w<MinutesBox>(box);
        minutes->setFocus();
        auto* edit = minutes->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Presses a button and waits until the handler has shown `count` messages in all.
    void press(const char* button, int count)
    {
        QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
        // The count covers all messages since the shell was created, not those of this press:
        // after two earlier messages, the next press has to wait for 3.
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->messages.size(), count, 10000);
    }

    QString lastMessage() const { return m_shell->messages.isEmpty() ? QString() : m_shell->messages.last(); }

    QStringList stored() { return m_store->names().value; }

    // Writes past the dialog, which shows the learner once reopen() has refilled its lists.
    void addStored(const Learner& l) { QCOMPARE(m_store->add(l), StoreStatus::Ok); }

    void reopen()
    {
        m_dialog->openDialog();
        // Filling the lists may go on after openDialog() returns. The delete page's list reaching
        // the number of stored names is taken as the sign that it is done.
        QTRY_COMPARE_WITH_TIMEOUT(w<QComboBox>("sc_ccxy")->count(), stored().size(), 10000);
    }

    // Leaves the minutes box as it is; a test that cares about minutes calls typeMinutes() itself.
    void fillAdd(const QString& name, const QString& url, const QString& account, const QString& password)
    {
        type("xz_name", name);
        type("xz_url", url);
        type("xz_user", account);
        type("xz_pass", password);
    }

private slots:
    void init()
    {
        m_data = std::make_unique<TempStore>();
        QVERIFY(m_data->isValid());
        m_store = &m_data->store();
        m_shell = std::make_unique<RecordingShell>();
        // Comes last because the dialog is given the store, the settings and the shell by
        // reference.
        m_dialog = std::make_unique<LearnerDialog>(*m_store, m_settings, *m_shell);
    }

    void cleanup()
    {
        // The dialog goes first, while the store and shell it refers to still exist; the stores
        // follow once nothing points at them.
        m_dialog.reset();
        m_shell.reset();
        m_store = nullptr;
        m_unreadable.reset();
        m_data.reset();
    }

    void layoutAndStart()
    {
        m_dialog->openDialog();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("学员管理"));
        // The address of a new learner starts as the portal address from the settings and not
        // empty.
        QCOMPARE(w("xz_url")->text(), m_settings.portalIndexUrl());
        QCOMPARE(w<MinutesBox>("xz_time")->value(), 600);
        QCOMPARE(w<MinutesBox>("xg_time")->value(), 600);
        QCOMPARE(w("xz_pass")->echoMode(), QLineEdit::Password);
        QCOMPARE(w("xg_pass")->echoMode(), QLineEdit::Password);
        QCOMPARE(w("xz_name")->toolTip(), QStringLiteral("学员代号，用于在一键登陆时区分不同学员"));
        QVERIFY(!w<QComboBox>("xg_ccxy")->isEditable());
        QVERIFY(!w<QComboBox>("sc_ccxy")->isEditable());
        QCOMPARE(w<QPushButton>("xz")->text(), QStringLiteral("增加"));
        QCOMPARE(w<QPushButton>("xg")->text(), QStringLiteral("修改"));
        QCOMPARE(w<QPushButton>("sc_del")->text(), QStringLiteral("删除"));
        // Opening on an empty store is a normal case and brings up no message.
        QVERIFY(m_shell->messages.isEmpty());
    }

    void opensWithTheCursorInTheFirstField_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("field");
        QTest::newRow("新增学员") << 0 << QStringLiteral("xz_name");
        QTest::newRow("修改学员") << 1 << QStringLiteral("xg_ccxy");
        QTest::newRow("删除学员") << 2 << QStringLiteral("sc_ccxy");
    }

    void opensWithTheCursorInTheFirstField()
    {
        QFETCH(int, page);
        QFETCH(QString, field);
        addStored(learner(QStringLiteral("张三")));
        // Focus left elsewhere by an earlier visit must not decide where the cursor lands.
        w("xz_pass")->setFocus();
        w<QTabWidget>("PageControl1")->setCurrentIndex(page);
        reopen();
        // The dialog has no focus widget until the focus has been placed, so the test waits for
        // one before asking its name.
        QTRY_VERIFY(m_dialog->focusWidget());
        QCOMPARE(m_dialog->focusWidget()->objectName(), field);
        if (page == 0) {
            // QApplication::focusWidget() is null while no window of the application is active;
            // the keys need a real receiver.
            QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lisi"));
            // Goes further than the object name: keys sent to wherever the focus is do end up in
            // the name field.
            QCOMPARE(w("xz_name")->text(), QStringLiteral("lisi"));
        }
    }

    void addRefusesBadFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString url = QStringLiteral("http://portal.test/");
        QTest::newRow("name empty") << QString() << url << "acc"
                                    << "请先输入学员姓名！只是个代号，在软件中学员姓名不能重复。"
                                    << "xz_name";
        QTest::newRow("name of blanks") << "   " << url << "acc"
                                        << "请先输入学员姓名！只是个代号，在软件中学员姓名不能重复。"
                                        << "xz_name";
        QTest::newRow("address of blanks")
            << "Ann"
            << "  "
            << "acc"
            << "请先输入学习登陆网址（学习登陆前有登陆口【即要求输帐号密码时】的那个网址）！"
            << "xz_url";
        QTest::newRow("account empty") << "Ann" << url << " "
                                       << "请先输入学员帐号（即学习登陆时的帐号或用户名）！"
                                       << "xz_user";
        // 51 characters, one more than the column takes.
        QTest::newRow("name longer than its column") << QString(51, QLatin1Char('n')) << url << "acc"
                                                     << "学员姓名太长了，最多50个字符！"
                                                     << "xz_name";
        QTest::newRow("line break inside the name") << "Ann\nBob" << url << "acc"
                                                    << "学员姓名中不能有换行、制表等控制字符，请重新输入！"
                                                    << "xz_name";
        QTest::newRow("escape in the address") << "Ann"
                                               << "http://portal.test/\x1b[2J"
                                               << "acc"
                                               << "登陆网址中不能有换行、制表等控制字符，请重新输入！"
                                               << "xz_url";
        // The escape is \a, so the text is "a", the bell, then "cc".
        QTest::newRow("bell in the account") << "Ann" << url << "a\acc"
                                             << "登陆帐号中不能有换行、制表等控制字符，请重新输入！"
                                             << "xz_user";
        // One rule for every field: invisible and direction marks too.
        const QString noControl = QStringLiteral("中不能有换行、制表等控制字符，请重新输入！");
        QTest::newRow("a direction override in the name") << QStringLiteral("Ann\u202Etxt") << url << "acc"
                                                          << "学员姓名" + noControl << "xz_name";
        QTest::newRow("a zero-width space in the account")
            << "Ann" << url << QStringLiteral("a\u200Bc") << "登陆帐号" + noControl << "xz_user";
        // The mark stands at the very start, where a blank would be trimmed; it is reported and
        // not silently removed.
        QTest::newRow("a byte-order mark in the name") << QStringLiteral("\uFEFFAnn") << url << "acc"
                                                       << "学员姓名" + noControl << "xz_name";
        QTest::newRow("a next-line mark in the account")
            << "Ann" << url << QStringLiteral("a\u0085c") << "登陆帐号" + noControl << "xz_user";
        // The scheme decides: other schemes and plain words without one get the same answer.
        const QString notWeb
            = QStringLiteral("登陆网址必须是以 http:// 或 https:// 开头的网址，请重新输入！");
        QTest::newRow("a script for an address") << "Ann"
                                                 << "javascript:alert(1)"
                                                 << "acc" << notWeb << "xz_url";
        QTest::newRow("a local file for an address") << "Ann"
                                                     << "file:///etc/passwd"
                                                     << "acc" << notWeb << "xz_url";
        QTest::newRow("words for an address") << "Ann"
                                              << "not a url"
                                              << "acc" << notWeb << "xz_url";
    }

    void addRefusesBadFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, account);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        m_dialog->openDialog();
        // The fields other than the one under test hold acceptable values, so the message can be
        // traced to a single cause.
        fillAdd(name, url, account, QStringLiteral("pw"));
        press("xz", 1);
        QCOMPARE(lastMessage(), message);
        QCOMPARE(m_shell->icons.last(), MessageIcon::Critical);
        // After the message the focus goes to the field that has to be corrected.
        QCOMPARE(m_dialog->focusWidget()->objectName(), focus);
        QVERIFY(stored().isEmpty());
    }

    void addStoresTrimmedAndClearsFields()
    {
        m_dialog->openDialog();
        // Blanks surround the name, address and account; the stored row must have lost them. The
        // password is left empty on purpose.
        fillAdd(QStringLiteral("  Ann "), QStringLiteral(" http://portal.test/login "),
            QStringLiteral(" ann01 "), QString());
        typeMinutes("xz_time", QStringLiteral("45"));
        press("xz", 1);
        QCOMPARE(lastMessage(), QStringLiteral("添加学员成功!"));
        QCOMPARE(m_shell->icons.last(), MessageIcon::Information);

        // Looking up "Ann" without blanks succeeds only if the name was trimmed before it was
        // stored.
        const Stored<Learner> storedRow = m_store->find(QStringLiteral("Ann"));
        QCOMPARE(storedRow.status, StoreStatus::Ok);
        const Learner& stored = storedRow.value;
        QCOMPARE(stored.url, QStringLiteral("http://portal.test/login"));
        QCOMPARE(stored.account, QStringLiteral("ann01"));
        QCOMPARE(stored.password, QString()); // an empty password is accepted
        QCOMPARE(stored.minutes, 45);

        QVERIFY(w("xz_name")->text().isEmpty());
        QVERIFY(w("xz_user")->text().isEmpty());
        QVERIFY(w("xz_pass")->text().isEmpty());
        // Address and minutes stay for the next learner, while name, account and password are
        // cleared. The address keeps its typed blanks, since trimming affects the stored row and
        // not the field.
        QCOMPARE(w("xz_url")->text(), QStringLiteral(" http://portal.test/login "));
        QCOMPARE(w<MinutesBox>("xz_time")->value(), 45);
        QCOMPARE(items(w<QComboBox>("xg_ccxy")), QStringList { QStringLiteral("Ann") });
        QCOMPARE(items(w<QComboBox>("sc_ccxy")), QStringList { QStringLiteral("Ann") });
        // Adding refills both lists and loads the first learner into the modify page, here the one
        // just added.
        QCOMPARE(w("xg_name")->text(), QStringLiteral("Ann"));
    }

    void addRefusesDuplicate()
    {
        addStored(learner(QStringLiteral("Ann"), QStringLiteral("old")));
        reopen();
        // The leading blank makes the typed name differ from the stored one until it is trimmed,
        // so the duplicate is found on the trimmed name.
        fillAdd(QStringLiteral(" Ann"), QStringLiteral("http://elsewhere/"), QStringLiteral("x"),
            QStringLiteral("new"));
        press("xz", 1);
        QCOMPARE(lastMessage(),
            QStringLiteral("系统中已存在此学员！请使用其它的学员姓名（只是个代号）。\n"
                           "若你想对此学员进行修改，则请进入“修改学员”页进行修改。"));
        // A refused add must not overwrite: password and address are still those stored at the
        // start, not "new" and the other address.
        const Stored<Learner> keptRow = m_store->find(QStringLiteral("Ann"));
        QCOMPARE(keptRow.status, StoreStatus::Ok);
        const Learner& kept = keptRow.value;
        QCOMPARE(kept.password, QStringLiteral("old"));
        QCOMPARE(kept.url, learner(QStringLiteral("Ann")).url);
        QCOMPARE(stored().size(), 1);
    }

    void minutesPulledIntoRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("below the range") << "5" << 10;
        QTest::newRow("above the range") << "20000" << 10000;
        // Text that is no number gives the lower limit and does not bring back the earlier value.
        QTest::newRow("not a number") << "abc" << 10;
        QTest::newRow("lower limit") << "10" << 10;
        QTest::newRow("upper limit") << "10000" << 10000;
    }

    void minutesPulledIntoRange()
    {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        m_dialog->openDialog();
        // The box has to lose the focus for real below, which requires an active window.
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        typeMinutes("xz_time", typed);
        // Leaving the box pulls the entry into range.
        w("xz_name")->setFocus();
        QTRY_COMPARE(w<MinutesBox>("xz_time")->value(), expected);
        // The corrected number is also what the box shows: "20000" has turned into "10000".
        QCOMPARE(w<MinutesBox>("xz_time")->text(), QString::number(expected));

        typeMinutes("xz_time", typed); // saved the same way without leaving the box
        fillAdd(QStringLiteral("Ann"), QStringLiteral("http://portal.test/"), QStringLiteral("a"), QString());
        press("xz", 1);
        const Stored<Learner> savedRow = m_store->find(QStringLiteral("Ann"));
        QCOMPARE(savedRow.status, StoreStatus::Ok);
        const Learner& saved = savedRow.value;
        // Typing "5" and pressing the button at once stores 10, the same as after leaving the box.
        QCOMPARE(saved.minutes, expected);
    }

    void modifyRefusesMissingFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // A blank name gets the request to choose a learner, as if none had been selected.
        QTest::newRow("name of blanks") << "xg_name"
                                        << "请先选择要修改的学员姓名！";
        QTest::newRow("address empty") << "xg_url"
                                       << "请先输入学习登陆网址（即登陆前有登陆口的那个网址）！";
        QTest::newRow("account empty") << "xg_user"
                                       << "请先输入学员帐号（即登陆时的帐号或用户名）";
    }

    void modifyRefusesMissingFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        addStored(learner(QStringLiteral("Ann")));
        reopen();
        // Overwrites one field of a loaded learner with blanks and leaves the others valid, so the
        // message belongs to that field.
        type(qPrintable(field), QStringLiteral("  "));
        press("xg", 1);
        QCOMPARE(lastMessage(), message);
        QCOMPARE(m_dialog->focusWidget()->objectName(), field);
        const Stored<Learner> keptRow = m_store->find(QStringLiteral("Ann"));
        QCOMPARE(keptRow.status, StoreStatus::Ok);
        const Learner& kept = keptRow.value;
        // The stored row still has its account, so the refusal came before anything was written.
        QCOMPARE(kept.account, learner(QStringLiteral("Ann")).account);
    }

    // With an empty store there is nothing to load. The message matches the one for a blank name,
    // but the focus goes to the list, where a learner is chosen, and not to the name field.
    void modifyWithoutLearnerAsksForOne()
    {
        m_dialog->openDialog();
        press("xg", 1);
        QCOMPARE(lastMessage(), QStringLiteral("请先选择要修改的学员姓名！"));
        QCOMPARE(m_dialog->focusWidget()->objectName(), QStringLiteral("xg_ccxy"));
    }

    void modifyRenamesAndAcceptsEmptyPassword()
    {
        addStored(learner(QStringLiteral("Ann")));
        addStored(learner(QStringLiteral("Bob")));
        reopen();
        auto* list = w<QComboBox>("xg_ccxy");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down); // a user's choice of the second learner
        // Loading the chosen learner may finish after the key press, so the name is polled; the
        // other fields are read once it has changed.
        QTRY_COMPARE(w("xg_name")->text(), QStringLiteral("Bob"));
        QCOMPARE(w("xg_user")->text(), QStringLiteral("Bob-acc"));
        QCOMPARE(w("xg_pass")->text(), QStringLiteral("pw"));

        type("xg_name", QStringLiteral(" Bobby "));
        // Clears the loaded "pw". The empty password has to be stored as such and not be taken for
        // "unchanged".
        type("xg_pass", QString());
        typeMinutes("xg_time", QStringLiteral("20000"));
        press("xg", 1);
        QCOMPARE(lastMessage(), QStringLiteral("修改学员成功!"));
        const Stored<Learner> changedRow = m_store->find(QStringLiteral("Bobby"));
        QCOMPARE(changedRow.status, StoreStatus::Ok);
        const Learner& changed = changedRow.value;
        QCOMPARE(changed.password, QString());
        QCOMPARE(changed.minutes, 10000);
        // Bob is gone from the names: the row was renamed and not copied.
        QCOMPARE(stored(), (QStringList { QStringLiteral("Ann"), QStringLiteral("Bobby") }));
        QVERIFY(items(w<QComboBox>("sc_ccxy")).contains(QStringLiteral("Bobby")));
        // The lists were refilled and the first learner loaded again.
        QCOMPARE(w("xg_name")->text(), w<QComboBox>("xg_ccxy")->itemText(0));
    }

    void renameToExistingNameIsRefused()
    {
        addStored(learner(QStringLiteral("Ann")));
        addStored(learner(QStringLiteral("Bob"), QStringLiteral("bob-pw")));
        reopen();
        auto* list = w<QComboBox>("xg_ccxy");
        list->setCurrentIndex(items(list).indexOf(QStringLiteral("Bob")));
        // setCurrentIndex() does not emit activated(), the signal for a user's choice, so it is
        // emitted by hand to make the dialog load Bob.
        emit list->activated(list->currentIndex());
        QTRY_COMPARE(w("xg_name")->text(), QStringLiteral("Bob"));
        type("xg_name", QStringLiteral("Ann"));
        // A second change beside the name shows whether a refused rename still writes the other
        // fields; Bob's row below must keep its old address.
        type("xg_url", QStringLiteral("http://changed/"));
        press("xg", 1);
        QCOMPARE(lastMessage(),
            QStringLiteral("学员：Ann 在系统中已存在，修改学员失败。"
                           "换个其它学员姓名（只是个代号，不能重复）试试。"));
        const Stored<Learner> bobRow = m_store->find(QStringLiteral("Bob"));
        QCOMPARE(bobRow.status, StoreStatus::Ok);
        const Learner& bob = bobRow.value;
        QCOMPARE(bob.url, learner(QStringLiteral("Bob")).url);
        QCOMPARE(bob.password, QStringLiteral("bob-pw"));
        // The learner whose name was wanted must be untouched as well.
        const Stored<Learner> annRow = m_store->find(QStringLiteral("Ann"));
        QCOMPARE(annRow.status, StoreStatus::Ok);
        const Learner& ann = annRow.value;
        QCOMPARE(ann.account, QStringLiteral("Ann-acc"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("No keeps the learner")
            << false << QStringList { QStringLiteral("Ann"), QStringLiteral("Bob") };
        QTest::newRow("Yes deletes it") << true << QStringList { QStringLiteral("Bob") };
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, left);
        addStored(learner(QStringLiteral("Ann")));
        addStored(learner(QStringLiteral("Bob")));
        reopen();
        // Queued before the click, because the handler asks its question while it runs.
        m_shell->answers = { answer };
        // Yes brings the question and the report of success, 2 messages; No ends after the
        // question, 1.
        const int expectedMessages = answer ? 2 : 1;
        press("sc_del", expectedMessages);
        // Ann is named although nothing was selected: after opening, the list stands on its first
        // entry.
        QCOMPARE(m_shell->messages.first(), QStringLiteral("确实要删除此学员 [Ann] 吗？"));
        QCOMPARE(m_shell->icons.first(), MessageIcon::Warning);
        if (answer)
            QCOMPARE(lastMessage(), QStringLiteral("用户:Ann已成功删除!"));
        QCOMPARE(stored(), left);
        // Both lists must match the store after either answer, in the same order.
        QCOMPARE(items(w<QComboBox>("sc_ccxy")), left);
        QCOMPARE(items(w<QComboBox>("xg_ccxy")), left);
    }

    void deletingTheLastLearnerEmptiesTheModifyPage()
    {
        addStored(learner(QStringLiteral("Ann")));
        reopen();
        QCOMPARE(w("xg_name")->text(), QStringLiteral("Ann"));
        typeMinutes("xg_time", QStringLiteral("77"));
        m_shell->answers = { true };
        // Waits for the question and the report of success.
        press("sc_del", 2);
        QVERIFY(stored().isEmpty());
        QCOMPARE(w<QComboBox>("xg_ccxy")->count(), 0);
        QCOMPARE(w<QComboBox>("sc_ccxy")->count(), 0);
        for (const char* field : { "xg_name", "xg_url", "xg_user", "xg_pass" })
            QVERIFY2(w(field)->text().isEmpty(), field);
        // The minutes are not among the values cleared with the learner: the typed 77 stays.
        QCOMPARE(w<MinutesBox>("xg_time")->minutes(), 77);

        // With the list empty, no question is asked, so the press adds one message to the earlier
        // two and needs no queued answer.
        press("sc_del", 3);
        QCOMPARE(lastMessage(), QStringLiteral("请先选择要删除的用户!"));
        QCOMPARE(m_dialog->focusWidget()->objectName(), QStringLiteral("sc_ccxy"));
    }

    void ctrlAltFShowsAndMasksThePassword()
    {
        addStored(learner(QStringLiteral("Ann")));
        reopen();
        auto* pass = w("xg_pass");
        // The chord switches between plain and masked text; pressing it again masks the password
        // once more.
        QTest::keyClick(pass, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(pass->echoMode(), QLineEdit::Normal);
        QCOMPARE(pass->text(), QStringLiteral("pw")); // the chord types nothing
        QTest::keyClick(pass, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        // The same chord in the add page's password field changes nothing.
        QTest::keyClick(w("xz_pass"), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w("xz_pass")->echoMode(), QLineEdit::Password);
    }

    void unreadableDatabaseIsReported()
    {
        // The path leads into a folder that was never created, so the store cannot open its file.
        m_unreadable = std::make_unique<LearnerStore>(m_data->dataDir() + QStringLiteral("missing/none.fgb"),
            TempStore::kPassword, LearnerStore::KdfStrength::Minimum);
        m_store = m_unreadable.get();
        // The dialog from init() still refers to the store in m_data, so a new one is built on the
        // unreadable store.
        m_dialog = std::make_unique<LearnerDialog>(*m_store, m_settings, *m_shell);
        m_dialog->openDialog();
        // Opening reports the error by itself, before any button is pressed.
        QTRY_COMPARE(m_shell->messages.size(), 1);
        QCOMPARE(lastMessage(), kDbError);
        fillAdd(QStringLiteral("Ann"), QStringLiteral("http://portal.test/"), QStringLiteral("a"), QString());
        // A valid entry makes sure the second message comes from the store and not from a field
        // check.
        press("xz", 2);
        QCOMPARE(lastMessage(), kDbError);
        // A file that cannot be read gives no ground for a warning about its password.
        QVERIFY(!w<QLabel>("defaultKeyWarning")->isVisible());
    }

    // The warning line stands in the dialog exactly while the file is sealed
    // under the built-in default password.
    void defaultPasswordIsWarnedOf_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("warned");
        QTest::newRow("built-in default") << Settings::builtInStorePassword() << true;
        QTest::newRow("own password") << QStringLiteral("my own db password") << false;
    }

    void defaultPasswordIsWarnedOf()
    {
        QFETCH(QString, password);
        QFETCH(bool, warned);
        // The dialog from init() refers to the store that the next line destroys, so it has to go
        // first.
        m_dialog.reset();
        m_data = std::make_unique<TempStore>(TempStore::kHomePage, password);
        QVERIFY(m_data->isValid());
        m_store = &m_data->store();
        // With one learner stored, reopen() has a list entry to wait for, so the file has been
        // read before the warning is checked.
        addStored(learner(QStringLiteral("Ann")));
        m_dialog = std::make_unique<LearnerDialog>(*m_store, m_settings, *m_shell);
        reopen();
        auto* line = w<QLabel>("defaultKeyWarning");
        // Polled because the line may be shown or hidden after the lists are filled.
        QTRY_COMPARE(line->isVisible(), warned);
        // The text is the same in both rows; the password decides nothing but whether the line is
        // visible.
        QCOMPARE(line->text(), defaultPasswordWarning());
        // The warning is confined to its line in the dialog and brings up no message box.
        QVERIFY(m_shell->messages.isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestLearnerDialog)
#include "tst_learnerdialog.moc"
