#include "browser/PageDumpLines.h"

#include <QStringEncoder>

namespace {

const QString Blank = QString(68, QLatin1Char(' '));
const QString Stars = QString(68, QLatin1Char('*'));
const QString Ones = QString(68, QLatin1Char('1'));

QString hollow(QChar c)
{
    return QString(16, c) + QString(35, QLatin1Char(' ')) + QString(17, c);
}

QString runOf(int count, char c)
{
    return QString(count, QLatin1Char(c));
}

QString n(int value)
{
    return QString::number(value);
}

} // namespace

QString PageDumpLines::textTitle(const QList<int>& path)
{
    switch (path.size()) {
    case 0:
        return QStringLiteral("****************     网页整体 innerText            *****************");
    case 1:
        return QStringLiteral("**************** 框架   ") + n(path[0])
            + QStringLiteral(" innerTEXT  *****************");
    case 2:
        return QStringLiteral("** 框架   ") + n(path[0]) + QStringLiteral("中的第") + n(path[1])
            + QStringLiteral("框架 innerTEXT  ******");
    default:
        return QStringLiteral("** 框架   ") + n(path[0]) + QStringLiteral("中的第") + n(path[1])
            + QStringLiteral("框架的第") + n(path[2]) + QStringLiteral("框架 innerTEXT  ******");
    }
}

QString PageDumpLines::sourceTitle(const QList<int>& path)
{
    switch (path.size()) {
    case 0:
        return QStringLiteral("****************     网页整体 innerHtml            *****************");
    case 1:
        return QStringLiteral("**************** 框架   ") + n(path[0])
            + QStringLiteral(" innerHTML  *****************");
    case 2:
        return QStringLiteral("** 框架   ") + n(path[0]) + QStringLiteral("中的第") + n(path[1])
            + QStringLiteral("框架 innerHTML  ******");
    default:
        return QStringLiteral("** 框架   ") + n(path[0]) + QStringLiteral("中的第") + n(path[1])
            + QStringLiteral("框架的第") + n(path[2]) + QStringLiteral("框架  innerHTML  ******");
    }
}

QString PageDumpLines::countLine(const QList<int>& path, int count)
{
    switch (path.size()) {
    case 0:
        return runOf(16, '?') + QStringLiteral("     网页框架数：") + n(count) + runOf(12, '?');
    case 1:
        return runOf(16, '?') + QStringLiteral("网页框架：") + n(path[0]) + QStringLiteral("中的框架数：")
            + n(count) + runOf(7, '?');
    default:
        return runOf(16, '?') + QStringLiteral("网页框架：") + n(path[0]) + QStringLiteral("中的框架：")
            + n(path[1]) + QStringLiteral("中的框架数：") + n(count) + runOf(12, '?');
    }
}

QString PageDumpLines::errorLine(const QList<int>& path)
{
    switch (path.size()) {
    case 0:
    case 1:
        return QStringLiteral("********   读取第") + n(path.value(0))
            + QStringLiteral("个框架网页时出错！         *********");
    case 2:
        return QStringLiteral("**读取第") + n(path[0]) + QStringLiteral("个框架网页中的第") + n(path[1])
            + QStringLiteral("框架时出错*******");
    default:
        return QStringLiteral("**读取第") + n(path[0]) + QStringLiteral("个框架网页中的第") + n(path[1])
            + QStringLiteral("框架的第") + n(path[2]) + QStringLiteral("框架时出错*******");
    }
}

void PageDumpLines::addTitleBlock(const QString& line)
{
    m_entries << Blank << Blank << Stars << hollow(QLatin1Char('*')) << line << hollow(QLatin1Char('*'))
              << Stars << Blank << Blank;
}

void PageDumpLines::addErrorBlock(const QString& line)
{
    m_entries << Blank << Blank << Stars << Stars << line << Stars << Stars << Blank << Blank;
}

void PageDumpLines::addCountBlock(const QString& line)
{
    m_entries << Ones << hollow(QLatin1Char('1')) << line << hollow(QLatin1Char('1')) << Ones;
}

QByteArray PageDumpLines::fileBytes() const
{
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& entry : m_entries)
        bytes += encoder.encode(entry + QStringLiteral("\r\n"));
    return bytes;
}
