/*
 * Feeds raw field texts through LearnerChecks::trimmedDraft() to get a Learner, then asks the
 * check functions which field, if any, is the first to break a rule. The checks answer with an
 * optional field: empty means the draft passes, and when several fields are wrong the order of the
 * fields decides which one is named. The minutes text takes its own path through clampMinutes(),
 * which turns whatever was typed into a number from 10 to 10000. No test needs a window, a store
 * or state left by another.
 */
#include "store/LearnerChecks.h"

#include <QTest>

using LearnerChecks::LearnerField;
// QTest columns and QFETCH carry values by meta type, so the optional has to be declared before a
// data table can use it.
Q_DECLARE_METATYPE(std::optional<LearnerField>)

class TestLearnerChecks : public QObject {
    Q_OBJECT

private slots:
    // Trimming covers tabs and the ideographic space U+3000 but leaves inner blanks alone: " p w "
    // becomes "p w". The minutes are clamped on the way, 20000 to 10000.
    void draftIsTrimmed()
    {
        const Learner l
            = LearnerChecks::trimmedDraft(QStringLiteral("  张三 \t"), QStringLiteral(" http://a/ "),
                QStringLiteral("\u3000acc "), QStringLiteral(" p w "), QStringLiteral(" 20000 "));
        QCOMPARE(l.name, QStringLiteral("张三"));
        QCOMPARE(l.url, QStringLiteral("http://a/"));
        QCOMPARE(l.account, QStringLiteral("acc"));
        QCOMPARE(l.password, QStringLiteral("p w"));
        QCOMPARE(l.minutes, 10000);
    }

    // Sets the order name, url, account. A password is not required, so an empty one gives no
    // missing field.
    void firstMissingField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::optional<LearnerField>>("missing");
        const QString x = QStringLiteral("x");
        QTest::newRow("all filled") << x << x << x << x << std::optional<LearnerField>();
        QTest::newRow("empty password is fine") << x << x << x << QString() << std::optional<LearnerField>();
        QTest::newRow("blank name") << QStringLiteral("   ") << x << x << x
                                    << std::optional(LearnerField::Name);
        QTest::newRow("name before url")
            << QString() << QString() << QString() << x << std::optional(LearnerField::Name);
        QTest::newRow("url before account")
            << x << QStringLiteral(" ") << QString() << x << std::optional(LearnerField::Url);
        QTest::newRow("account") << x << x << QStringLiteral("\t") << x
                                 << std::optional(LearnerField::Account);
    }

    void firstMissingField()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(std::optional<LearnerField>, missing);
        // Going through the draft is what makes "   " count as missing: it is trimmed to an empty
        // text before the check sees it.
        const Learner l = LearnerChecks::trimmedDraft(name, url, account, password, QStringLiteral("600"));
        QVERIFY(LearnerChecks::firstMissing(l) == missing);
    }

    void firstTooLongField()
    {
        // Each field sits exactly at its limit: 50 for name, account and password, 254 for the
        // url. The name uses a Chinese character, which shows that characters are counted and not
        // bytes; in UTF-8 these 50 would take 150.
        Learner l = LearnerChecks::trimmedDraft(QString(50, QChar(0x5B66)), QString(254, QLatin1Char('u')),
            QString(50, QLatin1Char('a')), QString(50, QLatin1Char('p')), QString());
        QVERIFY(!LearnerChecks::firstTooLong(l));
        // Now 51 characters, one over the limit.
        l.password += QLatin1Char('p');
        QVERIFY(LearnerChecks::firstTooLong(l) == LearnerField::Password);
        // The url grows to 255 while the password is still too long, so this also shows that the
        // url is reported before the password.
        l.url += QLatin1Char('u');
        QVERIFY(LearnerChecks::firstTooLong(l) == LearnerField::Url);
    }

    // What the terminal or a one-line listing would act on; ordinary text passes.
    void controlCharactersAreFound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("account");
        QTest::addColumn<std::optional<LearnerField>>("found");
        const QString x = QStringLiteral("x");
        // Blanks inside a text, the wide U+3000 among them, are not control characters.
        QTest::newRow("plain text, blanks and Chinese")
            << QStringLiteral("张 三\u3000丰") << QStringLiteral("http://a/?q=1 2") << QStringLiteral("a.b@c")
            << std::optional<LearnerField>();
        QTest::newRow("newline in the name")
            << QStringLiteral("a\nb") << x << x << std::optional(LearnerField::Name);
        QTest::newRow("CR in the name")
            << QStringLiteral("a\rb") << x << x << std::optional(LearnerField::Name);
        // The tab stands inside the name because trimming would remove one at either end before
        // the check.
        QTest::newRow("tab in the name")
            << QStringLiteral("a\tb") << x << x << std::optional(LearnerField::Name);
        QTest::newRow("ESC in the address")
            << x << QStringLiteral("http://a/\x1b[31m") << x << std::optional(LearnerField::Url);
        QTest::newRow("BEL in the account")
            << x << x << QStringLiteral("a\ab") << std::optional(LearnerField::Account);
        // U+009B is the single-character form of ESC [, so looking for ESC alone would miss it.
        QTest::newRow("C1 CSI in the account")
            << x << x << QStringLiteral("a\u009b2J") << std::optional(LearnerField::Account);
        // DEL is not white space, so it survives trimming even as the last character.
        QTest::newRow("DEL in the name")
            << QStringLiteral("a\x7f") << x << x << std::optional(LearnerField::Name);
        // U+2028 belongs to Unicode's line separator category and not to its control characters,
        // so a test for that category alone would let it pass.
        QTest::newRow("line separator in the name")
            << QStringLiteral("a\u2028b") << x << x << std::optional(LearnerField::Name);
        QTest::newRow("name before address")
            << QStringLiteral("a\nb") << QStringLiteral("u\nv") << x << std::optional(LearnerField::Name);
    }

    void controlCharactersAreFound()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, account);
        QFETCH(std::optional<LearnerField>, found);
        const Learner l
            = LearnerChecks::trimmedDraft(name, url, account, QStringLiteral("pw"), QStringLiteral("600"));
        QVERIFY(LearnerChecks::firstWithControl(l) == found);
    }

    void minutesAreClamped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("inside") << QStringLiteral("600") << 600;
        QTest::newRow("lower limit") << QStringLiteral("10") << 10;
        QTest::newRow("below") << QStringLiteral("5") << 10;
        QTest::newRow("negative") << QStringLiteral("-7") << 10;
        QTest::newRow("upper limit") << QStringLiteral("10000") << 10000;
        QTest::newRow("above") << QStringLiteral("20000") << 10000;
        // These 24 digits fit no 64-bit integer, yet the result is the upper limit and not the 10
        // given for unreadable text.
        QTest::newRow("huge digits") << QStringLiteral("123456789012345678901234") << 10000;
        QTest::newRow("blanks around") << QStringLiteral(" 30 ") << 30;
        QTest::newRow("letters") << QStringLiteral("abc") << 10;
        // Not read as 12: anything but a whole number counts as unreadable and gives the lower
        // limit.
        QTest::newRow("fraction") << QStringLiteral("12.5") << 10;
        QTest::newRow("empty") << QString() << 10;
    }

    void minutesAreClamped()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(LearnerChecks::clampMinutes(text), minutes);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLearnerChecks)
#include "tst_learnerchecks.moc"
