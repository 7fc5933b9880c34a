// What the command line asks for when several learners study at once.
#include "app/CommandLine.h"

#include <QTest>

// Calls the parser directly, without starting the program: arguments go in, and the fields of the
// returned CommandLine are compared.
class TestCommandLine : public QObject {
    Q_OBJECT

    static CommandLine parse(const QStringList& args)
    {
        // The program name goes in front as in argv, so the tests list only what follows it.
        return CommandLine::parse(QStringList { "kovrel" } + args);
    }

private slots:
    void repeatedLoginsKeepTheirOrder()
    {
        const CommandLine cl = parse({ "--login", "甲", "--click", "未完成课程", "--login", "乙", "--auto",
            "1", "--login", "丙", "--exit-when-done" });
        QCOMPARE(cl.outcome, CommandLine::Outcome::Run);
        // The inner parentheses keep the commas between the braces from splitting the macro's
        // arguments. `login` below must equal the first entry, 甲, while --click and --auto, though
        // placed between the logins, are read as usual.
        QCOMPARE(cl.logins, (QStringList { "甲", "乙", "丙" }));
        QCOMPARE(cl.login, QStringLiteral("甲"));
        QCOMPARE(cl.clicks, QStringList { "未完成课程" });
        QCOMPARE(cl.autoMode, 1);
    }

    // `error` is only a fragment of the expected message, so "1 to 10" fits a longer sentence. The
    // numbers lie just outside their ranges: 0 and 11 for 1 to 10, and 6 for 1 to 5.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("same learner twice")
            << QStringList { "--login", "甲", "--login", "甲" } << "given twice";
        QTest::newRow("learners without demo")
            << QStringList { "--learners", "3" } << "--learners needs --demo";
        QTest::newRow("no demo learner")
            << QStringList { "--demo", "--learners", "0" } << "--learners takes 1 to 10";
        QTest::newRow("too many demo learners") << QStringList { "--demo", "--learners", "11" } << "1 to 10";
        QTest::newRow("not a number") << QStringList { "--demo", "--learners", "x" } << "1 to 10";
        QTest::newRow("auto without login") << QStringList { "--auto", "1" } << "need --login NAME";
        QTest::newRow("check without login") << QStringList { "check" } << "check takes one --login NAME";
        QTest::newRow("check of two learners")
            << QStringList { "check", "--login", "甲", "--login", "乙" } << "check takes one --login NAME";
        QTest::newRow("check that would study")
            << QStringList { "check", "--login", "甲", "--auto", "1" } << "without --auto";
        QTest::newRow("check with a word after it")
            << QStringList { "check", "now", "--login", "甲" } << "no words";
        QTest::newRow("check of special class 6") << QStringList { "check", "--login", "甲",
            "--special-class", "6" } << "--special-class takes 1 to 5";
    }

    // `check` is a word among the options, not an option itself, and must leave those before and
    // after it intact.
    void checkTakesTheScriptedStartsOptions()
    {
        const CommandLine cl = parse({ "--headless", "check", "--login", "甲", "--open",
            "/portal/index.action", "--click", "我的专题班", "--special-class", "2" });
        QCOMPARE(cl.outcome, CommandLine::Outcome::Run);
        QVERIFY(cl.checkCommand);
        QVERIFY(cl.headless);
        QCOMPARE(cl.login, QStringLiteral("甲"));
        QCOMPARE(cl.openUrl, QStringLiteral("/portal/index.action"));
        QCOMPARE(cl.clicks, QStringList { "我的专题班" });
        QVERIFY(cl.specialClassGiven);
        QCOMPARE(cl.specialClass, 2);
        // The flag, not the number, tells whether --special-class was given at all.
        QVERIFY(!parse({ "check", "--login", "甲" }).specialClassGiven);
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CommandLine cl = parse(args);
        QCOMPARE(cl.outcome, CommandLine::Outcome::Error);
        QVERIFY2(cl.text.contains(error), qPrintable(cl.text));
    }

    // Covers the default of 1 and the upper limit of 10; the last row puts --learners before
    // --demo to show that their order does not matter.
    void demoLearnersCount_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("learners");
        QTest::newRow("plain demo") << QStringList { "--demo" } << 1;
        QTest::newRow("three") << QStringList { "--demo", "--learners", "3" } << 3;
        QTest::newRow("ten") << QStringList { "--learners", "10", "--demo" } << 10;
    }

    void demoLearnersCount()
    {
        QFETCH(QStringList, args);
        QFETCH(int, learners);
        const CommandLine cl = parse(args);
        QCOMPARE(cl.outcome, CommandLine::Outcome::Run);
        QCOMPARE(cl.demoLearners, learners);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
