/*
 * Matches the text against one fixed pattern, then lets QDate and QTime reject numbers that are
 * out of range.
 */
#include "update/ParseDate.h"

#include <QRegularExpression>

std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    const QDate date
        = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    // A missing seconds group converts to 0, so 9:05 becomes 9:05:00.
    const QTime time = m.captured(4).isEmpty()
        ? QTime(0, 0)
        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // 2016-2-30 fits the pattern but fails here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}
