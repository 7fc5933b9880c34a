/*
 * Drives a SettingsDialog through its child widgets and checks what comes out at three places: the
 * ini file, the messages given to the recording shell, and the settingsSaved signal. Before each
 * test, init() writes the same ini text into a new directory; openWith() then builds a temporary
 * store and a dialog over both. Tests edit fields by object name, click a button with press(),
 * which waits for a message, and load the file again or compare its bytes. The dialog works on the
 * store and the shell, so it has to be destroyed before either of them.
 */
#include "core/Settings.h"
#include "store/LearnerStore.h"
#include "ui/SettingsDialog.h"

#include "support/NamedChild.h"
#include "support/PrivateBus.h"
#include "support/RecordingShell.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestFiles::bytesOf;

namespace {

// The values the tests start from. The store password is not shown by the dialog and serves to
// prove that a save keeps it. There is no key for the update host, the run-ended notice or the
// language, so those fields show what the settings give for an absent key.
const QByteArray kIni
    = "[portal]\nhost=portal.example:8080\n[store]\npassword=kept-db-password\n"
      "[study]\ngiveUpMinutes=45\nquickSwitch=true\n[ui]\nmakerPage=https://maker.example/\n"
      "[notify]\ncourseFinished=false\nportalAwayMinutes=20\n";

} // namespace

// The fixture is rebuilt for each test function and for each data row; only the private bus lasts
// for the whole run.
class TestSettingsDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempStore> m_data;
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<SettingsDialog> m_dialog;
    QString m_ini;

    // Looks the widget up in the current dialog by object name, as a line edit unless another type
    // is given. A pointer kept from it is valid only until m_dialog is reset.
    template <typename T = QLineEdit> T* w(const char* name) { return namedChild<T>(m_dialog.get(), name); }

    // Replaces the text by key events, so the field sees the input as if a user had typed it. An
    // empty text sends no keys and just leaves the field cleared.
    void set(const char* field, const QString& text)
    {
        w(field)->clear();
        QTest::keyClicks(w(field), text);
    }

    // Chinese text comes through an input method or a paste, not key by key.
    void paste(const char* field, const QString& text)
    {
        // insert() replaces the selection, so selecting everything first makes this a replacement
        // and not an addition.
        w(field)->selectAll();
        w(field)->insert(text);
    }

    // On the box itself: a wide check box takes clicks on its box and text only.
    void toggle(const char* name)
    {
        auto* box = w<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }

    // Clicks and waits until the shell holds the given number of messages. That number is the
    // total since init(), not the messages of this click: the second save in a test passes 2.
    void press(const char* button, int messages)
    {
        QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
        // The message may come after the click has returned, so this runs the event loop until the
        // count fits, for at most 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->messages.size(), messages, 20000);
    }

    // Started once in initTestCase() and kept until the test object goes, since its address stays
    // in the environment for all tests.
    PrivateBus m_bus;

    // Opens a dialog on m_ini over a new store. The password decides the key kind that the dialog
    // reports: the default argument gives KeyKind::Password, the built-in store password gives
    // KeyKind::DefaultPassword. A test that calls this twice resets m_dialog first, because the
    // assignment to m_data destroys the store the old dialog works on.
    void openWith(const QString& storePassword = TempStore::kPassword)
    {
        m_data = std::make_unique<TempStore>(TempStore::kHomePage, storePassword);
        QVERIFY(m_data->isValid());
        m_dialog = std::make_unique<SettingsDialog>(m_ini, m_data->store(), *m_shell);
        m_dialog->openDialog();
    }

private slots:
    // A session bus with no keyring on it: the keyring can be asked, and refuses.
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        // Set before any test opens a dialog, because a bus client takes the address from the
        // environment when it connects.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
    }

    // A new directory and file each time, so that nothing saved by one test or row is seen by the
    // next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_ini = m_dir->filePath(QStringLiteral("kovrel.ini"));
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kIni);
        // Closing writes out what is still buffered; the dialog and bytesOf() read the file by its
        // path.
        f.close();
        // A new shell starts with no messages, which the counts passed to press() depend on.
        m_shell = std::make_unique<RecordingShell>();
    }

    // The dialog goes first, as it still refers to the store and the shell. The directory stays
    // until the next init() replaces it.
    void cleanup()
    {
        m_dialog.reset();
        m_data.reset();
        m_shell.reset();
    }

    void opensWithTheFileValues()
    {
        openWith();
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("设置"));
        QCOMPARE(w("portalHost")->text(), QStringLiteral("portal.example:8080"));
        // There is no such key in kIni: an absent host shows as an empty field.
        QCOMPARE(w("updateHost")->text(), QString());
        QCOMPARE(w("makerPage")->text(), QStringLiteral("https://maker.example/"));
        QCOMPARE(w("giveUpMinutes")->text(), QStringLiteral("45"));
        QVERIFY(w<QCheckBox>("quickSwitch")->isChecked());
        // Also absent from kIni, so a checked box is the default here, while the unchecked one
        // below comes from the file.
        QVERIFY(w<QCheckBox>("notifyRunEnded")->isChecked());
        QVERIFY(!w<QCheckBox>("notifyCourseFinished")->isChecked());
        QCOMPARE(w("portalAwayMinutes")->text(), QStringLiteral("20"));
        QCOMPARE(w<QLabel>("keyKind")->text(), StoreKey::kindText(KeyKind::Password));
        QVERIFY(w<QLabel>("settingsFile")->text().contains(m_ini));
    }

    // Each row names a line edit, the text typed into it, and a piece of the message that must
    // name the trouble. Only one field is changed per row, so the other values are the good ones
    // from kIni.
    void badInputIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("told");
        QTest::newRow("portal host empty") << "portalHost"
                                           << ""
                                           << "学习门户主机";
        QTest::newRow("portal host with scheme") << "portalHost"
                                                 << "http://portal.example"
                                                 << "学习门户主机";
        QTest::newRow("portal host with path") << "portalHost"
                                               << "portal.example/portal"
                                               << "学习门户主机";
        QTest::newRow("portal host with credentials") << "portalHost"
                                                      << "me:pw@portal.example"
                                                      << "学习门户主机";
        // 70000 is above 65535, the highest port number there is.
        QTest::newRow("portal port out of range") << "portalHost"
                                                  << "portal.example:70000"
                                                  << "学习门户主机";
        // The blank is inside the name. Blanks around a host are a different case:
        // goodValuesAreWrittenAndReadBack() expects them to be trimmed.
        QTest::newRow("update host with blank") << "updateHost"
                                                << "up date.example"
                                                << "更新检查主机";
        QTest::newRow("maker page without scheme") << "makerPage"
                                                   << "maker.example"
                                                   << "作者主页";
        // This one does have a scheme, so the check has to judge which scheme it is and not just
        // whether there is one.
        QTest::newRow("maker page javascript") << "makerPage"
                                               << "javascript:alert(1)"
                                               << "作者主页";
        // With the next row this marks both edges of the range: 0 and 1441 are each one step
        // outside 1 to 1440, and 1440 itself is saved in goodValuesAreWrittenAndReadBack().
        QTest::newRow("give-up zero") << "giveUpMinutes"
                                      << "0"
                                      << "1 到 1440";
        QTest::newRow("give-up too large") << "giveUpMinutes"
                                           << "1441"
                                           << "1 到 1440";
        // Text that is no number gets the same message as a number out of range.
        QTest::newRow("give-up not a number") << "giveUpMinutes"
                                              << "half an hour"
                                              << "1 到 1440";
        QTest::newRow("notice minutes zero") << "portalAwayMinutes"
                                             << "0"
                                             << "通知前的分钟数";
        // Only whole minutes are taken; a fraction is refused and not rounded.
        QTest::newRow("notice minutes fraction") << "portalAwayMinutes"
                                                 << "2.5"
                                                 << "通知前的分钟数";
        // Split at the commas, this leaves nothing but blanks, so there is no button text to keep.
        QTest::newRow("answer texts only commas") << "presenceButtons"
                                                  << " , ,"
                                                  << "按钮文字";
    }

    void badInputIsRefusedAndNothingWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, told);
        openWith();
        // Attached before the click, so an emission during the save would be counted.
        QSignalSpy saved(m_dialog.get(), &SettingsDialog::settingsSaved);
        set(field.toLatin1().constData(), value);
        press("saveSettings", 1);
        QVERIFY2(m_shell->messages.first().contains(told), qPrintable(m_shell->messages.first()));
        QCOMPARE(m_shell->icons.first(), MessageIcon::Critical);
        // Compared as bytes and not as loaded values, so even a rewrite that kept every value but
        // changed the layout would fail.
        QCOMPARE(bytesOf(m_ini), kIni);
        QCOMPARE(saved.count(), 0);
    }

    // Saves twice from one dialog. The first save includes hosts and has to mention the next
    // start; the second changes study settings only and must not.
    void goodValuesAreWrittenAndReadBack()
    {
        openWith();
        QSignalSpy saved(m_dialog.get(), &SettingsDialog::settingsSaved);
        set("portalHost", QStringLiteral(" 127.0.0.1:9090 "));
        set("updateHost", QStringLiteral("updates.example"));
        set("makerPage", QString());
        set("giveUpMinutes", QStringLiteral("1440"));
        // Both boxes are checked at this point, so one click each turns them off.
        toggle("quickSwitch");
        toggle("notifyRunEnded");
        set("portalAwayMinutes", QStringLiteral("5"));
        // Neither the switch nor the texts are in kIni; these are the defaults the dialog starts
        // with.
        QVERIFY(w<QCheckBox>("answerQuestions")->isChecked());
        QCOMPARE(w("presenceButtons")->text(), QStringLiteral("继续学习, 我还在, 继续观看, 继续, 确定"));
        // A portal whose question says "我在学习": the user adds it, in either comma.
        paste("presenceButtons", QStringLiteral("继续学习，我在学习, 确定"));
        press("saveSettings", 1);
        QCOMPARE(m_shell->icons.first(), MessageIcon::Information);
        QVERIFY(m_shell->messages.first().contains(QStringLiteral("下次启动")));

        // The file is loaded independently of the dialog, so the checks below see what was written
        // and not what the dialog remembers. The result is tested before it is dereferenced.
        const Result<Settings> back = Settings::load(m_ini);
        QVERIFY(back);
        QVERIFY(back->fallbacks.isEmpty());
        // Typed with a blank on each side; the saved host has none.
        QCOMPARE(back->portalHost, QStringLiteral("127.0.0.1:9090"));
        QCOMPARE(back->updateHost, QStringLiteral("updates.example"));
        QCOMPARE(back->makerPage, QString());
        QCOMPARE(back->giveUpMinutes, 1440);
        QCOMPARE(back->quickSwitch, false);
        QCOMPARE(back->notify.runEnded, false);
        // The box was not touched, so the false from kIni has to survive the save.
        QCOMPARE(back->notify.courseFinished, false);
        QCOMPARE(back->notify.portalAwayMinutes, 5);
        // The pasted text used a full-width comma once and an ASCII comma with a blank once. Both
        // separate, and the blank is trimmed, which gives three texts.
        QCOMPARE(back->presenceButtons,
            (QStringList { QStringLiteral("继续学习"), QStringLiteral("我在学习"), QStringLiteral("确定") }));
        QVERIFY(back->answerQuestions);
        // What the dialog does not show stays as it was.
        QCOMPARE(back->storePassword, QStringLiteral("kept-db-password"));
        // One save emits one signal. Its argument carries the new settings, so a receiver can
        // apply them without reading the file.
        QCOMPARE(saved.count(), 1);
        const auto applied = saved.first().first().value<Settings>();
        QCOMPARE(applied.giveUpMinutes, 1440);
        QCOMPARE(applied.quickSwitch, false);
        QCOMPARE(applied.notify.runEnded, false);
        QCOMPARE(applied.notify.portalAwayMinutes, 5);
        QCOMPARE(applied.presenceButtons.size(), 3);

        // Only study settings changed: they are in effect, no restart is asked for.
        toggle("quickSwitch");
        // Turning the answers off disables the text field but must not empty it: the three texts
        // are still in the file after this save.
        toggle("answerQuestions");
        QVERIFY(!w("presenceButtons")->isEnabled());
        press("saveSettings", 2);
        QVERIFY2(!m_shell->messages.last().contains(QStringLiteral("下次启动")),
            qPrintable(m_shell->messages.last()));
        QCOMPARE(Settings::load(m_ini)->quickSwitch, true);
        QCOMPARE(Settings::load(m_ini)->answerQuestions, false);
        QCOMPARE(Settings::load(m_ini)->presenceButtons.size(), 3);
    }

    // The language applies at the next start: the dialog says so; the system's
    // language is written as an empty value.
    // The certificates trusted at a login are listed; one removed is gone
    // from the file at the next save, the other kept as it was.
    void trustedCertificatesAreListedAndRemoved()
    {
        // Each entry is a host, a blank and a fingerprint. normalized() brings the repeated digit
        // into the form used by the list and by entries(), so whole strings can be compared below.
        const QString a
            = QStringLiteral("127.0.0.1:8443 ") + CertificateTrust::normalized(QString(64, QLatin1Char('a')));
        const QString b
            = QStringLiteral("portal.example ") + CertificateTrust::normalized(QString(64, QLatin1Char('b')));
        CertificateTrust trust = CertificateTrust::fromEntries({ a, b });
        // Saved before openWith(), so that the dialog finds both entries when it opens.
        QVERIFY(Settings::saveTrustedCertificates(m_ini, trust));
        openWith();
        auto* list = w<QListWidget>("trustedCertificates");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), a);
        list->setCurrentRow(0);
        // Clicked directly, since press() waits for a message and the first one expected here is
        // that of the save.
        QTest::mouseClick(w<QPushButton>("removeCertificate"), Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        press("saveSettings", 1);
        const Result<Settings> read = Settings::load(m_ini);
        QVERIFY(read);
        QCOMPARE(read->trustedCertificates.entries(), QStringList { b });
        // A value the test did not touch, to show that saving the certificates leaves the rest of
        // the settings alone.
        QCOMPARE(read->giveUpMinutes, 45);
        // No row is selected by hand here: after the first removal the remaining entry is the
        // current one. Once it is gone the button has nothing to act on and is disabled.
        QTest::mouseClick(w<QPushButton>("removeCertificate"), Qt::LeftButton);
        QVERIFY(!w<QPushButton>("removeCertificate")->isEnabled());
        press("saveSettings", 2);
        QVERIFY(Settings::load(m_ini)->trustedCertificates.list().isEmpty());
    }

    void languageIsWrittenForTheNextStart()
    {
        openWith();
        auto* language = w<QComboBox>("language");
        QCOMPARE(language->currentData().toString(), QString());
        // Chosen by the code stored with the item, so the test does not depend on the visible
        // label or the order of the languages.
        language->setCurrentIndex(language->findData(QStringLiteral("en")));
        press("saveSettings", 1);
        QVERIFY2(m_shell->messages.last().contains(QStringLiteral("下次启动")),
            qPrintable(m_shell->messages.last()));
        QCOMPARE(Settings::load(m_ini)->language, QStringLiteral("en"));

        // The old dialog has to go before openWith() replaces its store. The file and the shell
        // stay, which is why the next dialog shows "en" and the next save is message 2.
        m_dialog.reset();
        openWith();
        language = w<QComboBox>("language");
        QCOMPARE(language->currentData().toString(), QStringLiteral("en"));
        // The item with empty data stands for the system's language.
        language->setCurrentIndex(language->findData(QString()));
        press("saveSettings", 2);
        QCOMPARE(Settings::load(m_ini)->language, QString());
    }

    // Without a keyring to take the key, the passwords stay as they were sealed.
    void moveToTheKeyringWithoutOneChangesNothing()
    {
        // The built-in password puts the store in the state from which a move to the keyring is
        // offered.
        openWith(Settings::builtInStorePassword());
        QCOMPARE(m_data->store().add(TempStore::learner(QStringLiteral("Ann"))), StoreStatus::Ok);
        // Well below the 20 seconds that press() waits, so that a keyring attempt that runs into
        // this limit still reports in time.
        m_dialog->setKeyringTimeoutMs(5000);
        // openWith() has already opened it; opening it again makes the checks below see a dialog
        // opened with a learner in the store.
        m_dialog->openDialog();
        QCOMPARE(w<QLabel>("keyKind")->text(), StoreKey::kindText(KeyKind::DefaultPassword));
        QVERIFY(w<QPushButton>("toKeyring")->isEnabled());
        // Taken after the learner was added, so any difference later comes from the attempted
        // move.
        const QByteArray before = bytesOf(m_data->path());
        press("toKeyring", 1);
        QVERIFY2(m_shell->messages.first().contains(QStringLiteral("密钥环没有接受")),
            qPrintable(m_shell->messages.first()));
        QCOMPARE(bytesOf(m_data->path()), before);
        QCOMPARE(m_data->store().keyKind().value, KeyKind::DefaultPassword);
        // The button is usable again after the refusal, so the user can try once more.
        QVERIFY(w<QPushButton>("toKeyring")->isEnabled());
    }
};

// The dialog consists of widgets, so a QApplication has to exist before the first test runs; this
// macro creates it.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
