#include "core/TextHelpers.h"

#include <QRegularExpression>

QString textBetween(const QString& text, const QString& start, const QString& end)
{
    const qsizetype p = text.indexOf(start);
    if (p < 0)
        return {};
    const qsizetype from = p + start.size();
    const qsizetype q = text.indexOf(end, from);
    if (q < 0)
        return {};
    return text.mid(from, q - from);
}

int parseMinutes(const QString& text)
{
    const qsizetype p = text.indexOf(QStringLiteral("分"));
    if (p <= 0)
        return 0;
    QString number = text.left(p);
    qsizetype lead = 0;
    while (lead < number.size() && number.at(lead) == QLatin1Char(' '))
        ++lead;
    number = number.mid(lead);
    if (number.isEmpty())
        return 0;
    qsizetype digitsFrom = (number.at(0) == QLatin1Char('+') || number.at(0) == QLatin1Char('-')) ? 1 : 0;
    if (digitsFrom >= number.size())
        return 0;
    for (qsizetype i = digitsFrom; i < number.size(); ++i)
        if (number.at(i) < QLatin1Char('0') || number.at(i) > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

QString tabCaption(const QString& title)
{
    if (title.size() < 16)
        return title;
    return title.left(16) + QStringLiteral("...");
}

QString trimControl(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

std::optional<int> progressPercent(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([0-9]{1,3})\\s*%?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QString shownName(const QString& name, int max)
{
    if (name.size() <= max)
        return name;
    qsizetype keep = max - 1;
    // Never half a surrogate pair.
    if (keep > 0 && name.at(keep - 1).isHighSurrogate())
        --keep;
    return name.left(keep) + QChar(0x2026);
}
