/*
 * Checks four free functions that cut and clean short texts: the part between two marks, the
 * minutes before 分, the caption of a tab and a trim of blanks and control characters. The
 * functions keep no state, so a test is a table of inputs and expected results with one comparison
 * for each row. The tables pin down the edges, above all what comes back when the input does not
 * fit.
 */
#include "core/TextHelpers.h"

#include <QTest>

class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    void textBetween_data();
    void textBetween();
    void parseMinutes_data();
    void parseMinutes();
    void tabCaption_data();
    void tabCaption();
    void trimControl_data();
    void trimControl();
};

void TestTextHelpers::textBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("greeting") << "退出系统 欢迎您: 张三 每年规定总学时"
                              << "欢迎您:"
                              << "每年规定总学时"
                              << " 张三 ";
    // The end mark is looked for only after the start mark, so the END at the front does not
    // count.
    QTest::newRow("end only before start") << "END start middle"
                                           << "start"
                                           << "END"
                                           << "";
    // An empty result can mean that nothing lies between the marks or that a mark is missing; the
    // caller cannot tell which.
    QTest::newRow("end right after start") << "xSTARTENDy"
                                           << "START"
                                           << "END"
                                           << "";
    QTest::newRow("first end after start") << "[a]b]"
                                           << "["
                                           << "]"
                                           << "a";
    QTest::newRow("start missing") << "abc"
                                   << "<"
                                   << ">"
                                   << "";
    QTest::newRow("end missing") << "<abc"
                                 << "<"
                                 << ">"
                                 << "";
    // Marks are matched with regard to case: "start" is not found in "Start".
    QTest::newRow("case differs") << "Start x end"
                                  << "start"
                                  << "end"
                                  << "";
    // The search does not move on to a nearer start mark: it runs from the first "(" to the first
    // ")" after it.
    QTest::newRow("first start counts") << "(a(b)"
                                        << "("
                                        << ")"
                                        << "a(b";
    QTest::newRow("nothing trimmed") << "[\n x \t]"
                                     << "["
                                     << "]"
                                     << "\n x \t";
}

void TestTextHelpers::textBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    // The slot has the same name as the function under test and hides it, so the leading :: is
    // needed to reach the function. The other three tests do the same.
    QCOMPARE(::textBetween(text, start, end), expected);
}

void TestTextHelpers::parseMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits then 分") << "45分钟" << 45;
    QTest::newRow("leading spaces") << "   30分" << 30;
    QTest::newRow("plus sign") << "+12分" << 12;
    QTest::newRow("minus sign") << "-7分" << -7;
    // The number must stand right before 分; blanks are allowed only in front of it.
    QTest::newRow("blank before 分") << "30 分" << 0;
    QTest::newRow("letter before digits") << "约30分" << 0;
    // Of leading white space only the plain blank is skipped; a tab makes the text unreadable and
    // gives 0.
    QTest::newRow("tab before digits") << "\t30分" << 0;
    QTest::newRow("分 first") << "分30" << 0;
    QTest::newRow("no 分") << "30 minutes" << 0;
    QTest::newRow("sign alone") << "-分" << 0;
    QTest::newRow("blanks alone") << "  分" << 0;
    // The text is cut at the first 分, so "20" is not looked at.
    QTest::newRow("only the first 分") << "5分20分" << 5;
    QTest::newRow("largest int") << "2147483647分" << 2147483647;
    // Written as a difference because 2147483648 does not fit an int, and the column holds ints.
    QTest::newRow("smallest int") << "-2147483648分" << int(-2147483647 - 1);
    // One past the largest int gives 0; it is neither wrapped round nor held at the limit.
    QTest::newRow("beyond 32 bits") << "2147483648分" << 0;
    QTest::newRow("full-width digits") << "３０分" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestTextHelpers::parseMinutes()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(::parseMinutes(text), expected);
}

void TestTextHelpers::tabCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("15 chars") << "abcdefghijklmno"
                              << "abcdefghijklmno";
    // The dots come from 16 characters on, so a title of exactly 16 loses nothing and still grows
    // to 19.
    QTest::newRow("16 chars") << "abcdefghijklmnop"
                              << "abcdefghijklmnop...";
    QTest::newRow("20 chars") << "abcdefghijklmnopqrst"
                              << "abcdefghijklmnop...";
    // The length counts characters and not bytes: of 17 the first 16 stay, and the last gives way
    // to the dots.
    QTest::newRow("chinese 17") << "中华人民共和国网络学院课程学习平台"
                                << "中华人民共和国网络学院课程学习平...";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextHelpers::tabCaption()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(::tabCaption(title), expected);
}

void TestTextHelpers::trimControl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the two ends are trimmed; the blank between x and y stays.
    QTest::newRow("blanks and breaks") << " \r\n\t x y \n"
                                       << "x y";
    QTest::newRow("only blanks") << "  \n\n "
                                 << "";
    // QString::trimmed() would take this space off as well, so it cannot stand in for
    // trimControl().
    QTest::newRow("nbsp kept") << QString(QChar(0xA0)) + "B" + QChar(0xA0)
                               << QString(QChar(0xA0)) + "B" + QChar(0xA0);
    // Codes 1 and 31 go just like blanks and line breaks.
    QTest::newRow("control chars") << QString(QChar(1)) + "a" + QChar(31) << "a";
    QTest::newRow("ideographic space kept") << QString(QChar(0x3000)) + "a" << QString(QChar(0x3000)) + "a";
}

void TestTextHelpers::trimControl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::trimControl(text), expected);
}

// The class is declared in a .cpp file, so the moc output has to be included by hand after it.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
