/*
 * Works out what a recorded run came to and puts it into words. `summarize` groups the readings
 * into ticks, gives the time between two ticks to the course that was current at the first, and
 * decides which courses finished. The resulting `RunSummary` feeds `text`, `csv` and `html`, which
 * share the row builders and formatters above them. The `shown...` functions give the same facts
 * as translatable `LogText`. The kinds and end words compared here are the ones `HistoryRecorder`
 * writes, so both sides must change together.
 */
#include "history/HistoryReport.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

// The readings taken at one moment. The pointers that `current` and `find` return point into
// `rows`, so they hold only while the tick lives and its rows stay unchanged.
struct Tick {
    qint64 at = 0;
    QList<HistorySample> rows;

    const HistorySample* current() const
    {
        for (const HistorySample& row : rows) {
            if (row.current)
                return &row;
        }
        return nullptr;
    }
    // Matches the exact course name; null means the course was not in the list at this tick, which
    // `summarize` takes as a sign that it may have finished.
    const HistorySample* find(const QString& name) const
    {
        for (const HistorySample& row : rows) {
            if (row.course == name)
                return &row;
        }
        return nullptr;
    }
};

QList<Tick> ticksOf(const QList<HistorySample>& samples)
{
    QList<Tick> ticks;
    for (const HistorySample& s : samples) {
        // Compares with the last tick only, so the samples must come in order of time. Samples at
        // 0, 0 and 60000 make two ticks, with two rows and one.
        if (ticks.isEmpty() || ticks.last().at != s.at)
            ticks.append(Tick { s.at, {} });
        ticks.last().rows.append(s);
    }
    return ticks;
}

// A run without an end is measured up to its latest reading or event. The search starts at 0, so
// the login event with its negative time cannot pull the result below the start.
qint64 lastRecorded(
    const HistoryRun& run, const QList<HistorySample>& samples, const QList<HistoryEvent>& events)
{
    if (run.ended())
        return run.endedAt;
    qint64 last = 0;
    for (const HistorySample& s : samples)
        last = std::max(last, s.at);
    for (const HistoryEvent& e : events)
        last = std::max(last, e.at);
    return last;
}

// Both readings need a known progress; an unreadable one, an equal one or a fall does not count as
// a rise.
bool rose(const HistorySample& before, const HistorySample& after)
{
    return before.progress && after.progress && *after.progress > *before.progress;
}

QString wallText(qint64 ms)
{
    if (ms <= 0)
        return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A negative value means there is no percentage, as `risingPercent` returns for a run of no time.
QString percentText(int percent)
{
    return percent < 0 ? QStringLiteral("-") : QStringLiteral("%1%").arg(percent);
}

// Columns of the text form line up on a terminal, where CJK characters take two cells.
int cells(const QString& text)
{
    int width = 0;
    // Goes by UTF-16 units. A character outside the basic plane comes as two surrogates, which
    // fall in none of the ranges and count one cell each, so it takes two in all.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF)
            || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
            || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

// Needs two passes: the widths of all rows must be known before the first line can be padded. Rows
// may differ in length.
QStringList table(const QList<QStringList>& rows)
{
    QList<int> widths;
    for (const QStringList& row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], cells(row[i]));
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            line += row[i];
            // Pads to the column width plus a gap of two: a text of 4 cells in a column of 6 gets
            // 4 spaces. The last cell of a row gets none, so lines do not end in blanks.
            if (i + 1 < row.size())
                line += QString(widths[i] - cells(row[i]) + 2, QLatin1Char(' '));
        }
        lines << QStringLiteral("    ") + line;
    }
    return lines;
}

// A spreadsheet runs a cell that starts like a formula: such a text gets a
// leading ' (numbers, negative ones too, stay numbers).
QString spreadsheetSafe(const QString& text)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !starts.contains(text.front()))
        return text;
    // Only a leading minus can be part of a number that stays as it is: "-3" is kept, "-" and "+5"
    // get the quote mark in front.
    bool number = false;
    text.toDouble(&number);
    return number && text.front() == QLatin1Char('-') ? text : QLatin1Char('\'') + text;
}

// The formula mark is added first, so that it ends up inside the quotes: =a,"b" becomes
// "'=a,""b""". A text without comma, quote or line break is returned unquoted.
QString csvField(const QString& raw)
{
    const QString text = spreadsheetSafe(raw);
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// The first row holds the headings, which `html` turns into heading cells and `text` prints as a
// plain line. `eventRows` has none, so `html` adds its own.
QList<QStringList> courseRows(const RunSummary& s)
{
    QList<QStringList> rows { { QStringLiteral("course"), QStringLiteral("start"), QStringLiteral("end"),
        QStringLiteral("finished"), QStringLiteral("time") } };
    for (const CourseSummary& c : s.courses)
        rows.append({ c.name, c.startProgress, c.endProgress,
            c.finished ? QStringLiteral("yes") : QStringLiteral("no"),
            HistoryReport::duration(c.studiedMs) });
    return rows;
}

QList<QStringList> eventRows(const RunSummary& s)
{
    QList<QStringList> rows;
    for (const HistoryEvent& e : s.events)
        rows.append({ HistoryReport::duration(e.at), e.kind, e.detail });
    return rows;
}

} // namespace

namespace HistoryReport {

// Expects the samples in order of time. The first loop finds the start, the end and a reading of
// 100% for each course; the loop over the ticks then adds the times and finds the courses that
// finished by leaving the list.
RunSummary summarize(
    const HistoryRun& run, const QList<HistorySample>& samples, const QList<HistoryEvent>& events)
{
    RunSummary s;
    s.run = run;
    s.samples = samples;
    s.events = events;
    const qint64 end = lastRecorded(run, samples, events);
    s.durationMs = std::max<qint64>(0, end);
    // Maps a course name to its place in `s.courses`, which keeps the order of first appearance.
    // Rows with the same name are therefore added up as one course.
    QHash<QString, int> index;
    for (const HistorySample& sample : samples) {
        if (!index.contains(sample.course)) {
            index.insert(sample.course, int(s.courses.size()));
            s.courses.append({ sample.course, sample.progressText, {}, false, 0, -1 });
        }
        CourseSummary& c = s.courses[index.value(sample.course)];
        c.endProgress = sample.progressText;
        // The test of `finished` keeps the time of the first 100%; later readings of 100% must not
        // move it.
        if (sample.progress && *sample.progress >= 100 && !c.finished) {
            c.finished = true;
            c.finishedAt = sample.at;
        }
    }
    const QList<Tick> ticks = ticksOf(samples);
    // The list of unfinished courses drops a course once it is done.
    const bool listDrops = run.mode == 1;
    // With ticks at 0, 60000 and 120000 and an end at 150000 the spans are 60000, 60000 and 30000.
    // If the same course reads 10, 12 and 12 percent in a mode 2 run, only the first span counts
    // as rising: 60000 of 150000, which `risingPercent` gives as 40.
    for (int i = 0; i < ticks.size(); ++i) {
        const HistorySample* current = ticks[i].current();
        // The time of a tick without a current row goes to no course, but it remains part of the
        // run's duration.
        if (!current)
            continue;
        const bool last = i + 1 == ticks.size();
        // Rows dated past the run's end (a clock that jumped) count up to the end only.
        const qint64 from = std::min(ticks[i].at, end);
        // The next tick is capped at the end as well: with an end at 100000, a tick at 90000
        // followed by one at 130000 gets 10000, and the later one gets 0. The outer maximum keeps
        // a next tick with an earlier time from taking time away.
        const qint64 span = std::max<qint64>(0, std::min(last ? end : ticks[i + 1].at, end) - from);
        CourseSummary& course = s.courses[index.value(current->course)];
        course.studiedMs += span;
        bool moved = false;
        if (!last) {
            const HistorySample* later = ticks[i + 1].find(current->course);
            // A current course missing from the next tick counts as progress in mode 1, where
            // leaving the list means it was done. In mode 2 its absence proves nothing.
            moved = later ? rose(*current, *later) : listDrops;
        } else {
            // The last tick has no later one to compare with. In mode 1 an end of "ran_out" tells
            // the same: no course was left, so this one was finished.
            moved = listDrops && run.how == QLatin1String("ran_out");
        }
        // `moved` alone is not enough, since it is also true for a course that rose and is still
        // listed. A finish already found by a reading of 100% keeps its time.
        if (moved && listDrops && (last || !ticks[i + 1].find(current->course)) && !course.finished) {
            course.finished = true;
            course.finishedAt = last ? end : ticks[i + 1].at;
        }
        // The whole span counts, however small the rise was, so this measures time and not the
        // amount of progress.
        if (moved)
            s.risingMs += span;
    }
    // A finished course leaves the list before 100% is read there: its last
    // reading is not where it ended.
    for (CourseSummary& c : s.courses) {
        if (c.finished)
            c.endProgress = QStringLiteral("100%");
    }
    return s;
}

int risingPercent(const RunSummary& summary)
{
    // Also keeps the division below from dividing by zero.
    if (summary.durationMs <= 0)
        return -1;
    return int(qRound(100.0 * double(summary.risingMs) / double(summary.durationMs)));
}

// Cuts to whole seconds and works on the absolute value, so the sign appears once in front:
// 3725000 gives "1:02:05" and -3500 gives "-0:00:03". Hours are not padded and run on past 24.
QString duration(qint64 ms)
{
    const QString sign = ms < 0 ? QStringLiteral("-") : QString();
    const qint64 seconds = (ms < 0 ? -ms : ms) / 1000;
    return sign
        + QStringLiteral("%1:%2:%3")
              .arg(seconds / 3600)
              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Reads the JSON that `HistoryRecorder::choicesText` builds. Special class 4, courses [1,3], net
// speed 2 and quick switch give "special class 4, courses 1,3, net speed 2, quick switch". Text
// that is not a JSON object yields an empty object and so "-".
QString choicesText(const QString& choicesJson)
{
    const QJsonObject o = QJsonDocument::fromJson(choicesJson.toUtf8()).object();
    QStringList parts;
    if (o.contains(QStringLiteral("specialClass")))
        parts << QStringLiteral("special class %1").arg(o.value(QStringLiteral("specialClass")).toInt());
    const QJsonValue courses = o.value(QStringLiteral("courses"));
    // A string is the word "all"; an array holds course numbers that already count from 1. Mode 1
    // stores neither, and then nothing is added.
    if (courses.isString()) {
        parts << QStringLiteral("courses %1").arg(courses.toString());
    } else if (courses.isArray()) {
        QStringList numbers;
        for (const QJsonValue& n : courses.toArray())
            numbers << QString::number(n.toInt());
        parts << QStringLiteral("courses %1").arg(numbers.join(QLatin1Char(',')));
    }
    if (o.contains(QStringLiteral("netSpeed")))
        parts << QStringLiteral("net speed %1").arg(o.value(QStringLiteral("netSpeed")).toInt());
    // Named only when it is on; a stored false reads the same as a missing key.
    if (o.value(QStringLiteral("quickSwitch")).toBool())
        parts << QStringLiteral("quick switch");
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

QString modeText(int mode)
{
    return mode == 2 ? QStringLiteral("2 (special class)") : QStringLiteral("1 (unfinished courses)");
}

// Tests for an end first, so the reason is looked at only for a run that has one. Reasons not
// listed, such as "stopped: " with its cause, pass through unchanged.
QString endText(const HistoryRun& run)
{
    if (!run.ended())
        return QStringLiteral("not ended");
    if (run.how == QLatin1String("ran_out"))
        return QStringLiteral("ran out of courses");
    if (run.how == QLatin1String("gave_up"))
        return QStringLiteral("given up: the portal stayed faulty");
    if (run.how == QLatin1String("interrupted"))
        return QStringLiteral("interrupted: the program ended before the run");
    if (run.how == QLatin1String("replaced"))
        return QStringLiteral("replaced by a new run");
    return run.how;
}

// Follows the same steps as `choicesText` but keeps the parts as `LogText`. `QT_TRANSLATE_NOOP`
// merely marks the literals for the translation tools under the context "Log"; it does not
// translate them here.
LogText shownChoices(const QString& choicesJson)
{
    const QJsonObject o = QJsonDocument::fromJson(choicesJson.toUtf8()).object();
    QList<LogText> parts;
    if (o.contains(QStringLiteral("specialClass"))) {
        parts << LogText::composed(QT_TRANSLATE_NOOP("Log", "第%1个专题班"),
            QString::number(o.value(QStringLiteral("specialClass")).toInt()));
    }
    const QJsonValue courses = o.value(QStringLiteral("courses"));
    if (courses.isArray()) {
        QStringList numbers;
        for (const QJsonValue& n : courses.toArray())
            numbers << QString::number(n.toInt());
        parts << LogText::composed(QT_TRANSLATE_NOOP("Log", "课程：%1"), numbers.join(QLatin1Char(',')));
    } else if (courses.isString()) {
        parts << LogText(QT_TRANSLATE_NOOP("Log", "课程：全部"));
    }
    if (o.contains(QStringLiteral("netSpeed"))) {
        parts << LogText::composed(QT_TRANSLATE_NOOP("Log", "网速：%1"),
            QString::number(o.value(QStringLiteral("netSpeed")).toInt()));
    }
    if (o.value(QStringLiteral("quickSwitch")).toBool())
        parts << LogText(QT_TRANSLATE_NOOP("Log", "快速换课"));
    if (parts.isEmpty())
        return LogText(QStringLiteral("-"));
    // `takeFirst` needs a list that is not empty, which the return above ensures. Starting from
    // the first part puts the separator between parts and not in front.
    LogText joined = parts.takeFirst();
    for (const LogText& part : std::as_const(parts))
        joined = joined + LogText(QT_TRANSLATE_NOOP("Log", "，")) + part;
    return joined;
}

LogText shownEnd(const HistoryRun& run)
{
    if (!run.ended())
        return LogText(QT_TRANSLATE_NOOP("Log", "未结束"));
    if (run.how == QLatin1String("ran_out"))
        return LogText(QT_TRANSLATE_NOOP("Log", "课程已全部学完"));
    if (run.how == QLatin1String("gave_up"))
        return LogText(QT_TRANSLATE_NOOP("Log", "已放弃：课程页面一直出错"));
    if (run.how == QLatin1String("interrupted"))
        return LogText(QT_TRANSLATE_NOOP("Log", "中断：程序在本次学习结束前退出"));
    if (run.how == QLatin1String("replaced"))
        return LogText(QT_TRANSLATE_NOOP("Log", "被新开始的学习取代"));
    // This prefix must match the one `HistoryRecorder` puts before the reason of a stop. It is cut
    // off so that the translated sentence takes in the bare reason.
    const QString stopped = QStringLiteral("stopped: ");
    if (run.how.startsWith(stopped))
        return LogText::composed(QT_TRANSLATE_NOOP("Log", "已停止（%1）"), run.how.mid(stopped.size()));
    return LogText(run.how);
}

LogText shownEventKind(const QString& kind)
{
    // The keys are the kinds stored in the history, so renaming one here would leave older rows
    // without a translation. A kind not in the table is shown as it was stored.
    static const QHash<QString, const char*> kinds {
        { QStringLiteral("login"), QT_TRANSLATE_NOOP("Log", "登陆") },
        { QStringLiteral("relogin"), QT_TRANSLATE_NOOP("Log", "重新登陆") },
        { QStringLiteral("relogin_failed"), QT_TRANSLATE_NOOP("Log", "重新登陆失败") },
        { QStringLiteral("stall_reopen"), QT_TRANSLATE_NOOP("Log", "进度不动，重新打开课程") },
        { QStringLiteral("course_switch"), QT_TRANSLATE_NOOP("Log", "换课") },
        { QStringLiteral("question_answered"), QT_TRANSLATE_NOOP("Log", "回答播放页面的提问") },
        { QStringLiteral("fault"), QT_TRANSLATE_NOOP("Log", "课程页面出错") },
        { QStringLiteral("gave_up"), QT_TRANSLATE_NOOP("Log", "放弃本次学习") },
        { QStringLiteral("resumed"), QT_TRANSLATE_NOOP("Log", "继续上次的学习") },
        { QStringLiteral("interrupted"), QT_TRANSLATE_NOOP("Log", "程序被结束（关机或会话结束），留待继续") },
    };
    const auto it = kinds.constFind(kind);
    return it == kinds.constEnd() ? LogText(kind) : LogText(*it);
}

LogText shownEventDetail(const HistoryEvent& event)
{
    // Matches the detail that `HistoryRecorder` writes for a resumed run: "run 12" leaves "12" for
    // the translated sentence. Other details are shown as recorded.
    const QString run = QStringLiteral("run ");
    if (event.kind == QLatin1String("resumed") && event.detail.startsWith(run))
        return LogText::composed(QT_TRANSLATE_NOOP("Log", "接续第%1次"), event.detail.mid(run.size()));
    return LogText(event.detail);
}

// A login at -3000 shows as "0:00:00" here, while `text` and `html` print it as "-0:00:03".
QString shownEventTime(qint64 ms)
{
    return duration(std::max<qint64>(0, ms));
}

QString text(const QList<RunSummary>& runs)
{
    QStringList lines;
    for (const RunSummary& s : runs) {
        if (!lines.isEmpty())
            lines << QString();
        // The learner and the mode go in through one `arg` call, which replaces both places in a
        // single pass. With chained calls a name containing "%3" would be taken for a placeholder.
        lines << QStringLiteral("run %1: %2, mode %3").arg(s.run.id).arg(s.run.learner, modeText(s.run.mode));
        lines << QStringLiteral("  choices: %1").arg(choicesText(s.run.choices));
        lines << QStringLiteral("  started: %1").arg(wallText(s.run.startedWall));
        lines << QStringLiteral("  ended: %1 (%2)").arg(wallText(s.run.endedWall), endText(s.run));
        lines << QStringLiteral("  portal time: %1, progress rose in %2 of it")
                     .arg(duration(s.durationMs), percentText(risingPercent(s)));
        lines << QStringLiteral("  events:");
        const QList<QStringList> events = eventRows(s);
        if (events.isEmpty())
            lines << QStringLiteral("    none");
        else
            lines << table(events);
        lines << QStringLiteral("  courses:");
        lines << table(courseRows(s));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The first table has one line per course and repeats the run's fields on each, so a run without
// courses appears only through its events in the second. The headings must stay in the same order
// as the fields below them.
QString csv(const QList<RunSummary>& runs)
{
    QString out = csvLine(
        { QStringLiteral("run"), QStringLiteral("learner"), QStringLiteral("mode"), QStringLiteral("started"),
            QStringLiteral("ended"), QStringLiteral("how_ended"), QStringLiteral("portal_seconds"),
            QStringLiteral("rising_percent"), QStringLiteral("course"), QStringLiteral("start_progress"),
            QStringLiteral("end_progress"), QStringLiteral("finished"), QStringLiteral("studied_seconds") });
    for (const RunSummary& s : runs) {
        const int rising = risingPercent(s);
        for (const CourseSummary& c : s.courses)
            out += csvLine({ QString::number(s.run.id), s.run.learner, QString::number(s.run.mode),
                wallText(s.run.startedWall), s.run.ended() ? wallText(s.run.endedWall) : QString(), s.run.how,
                QString::number(s.durationMs / 1000), rising < 0 ? QString() : QString::number(rising),
                c.name, c.startProgress, c.endProgress,
                c.finished ? QStringLiteral("yes") : QStringLiteral("no"),
                QString::number(c.studiedMs / 1000) });
    }
    out += QStringLiteral("\r\n");
    out += csvLine({ QStringLiteral("run"), QStringLiteral("portal_seconds"), QStringLiteral("time"),
        QStringLiteral("kind"), QStringLiteral("detail") });
    for (const RunSummary& s : runs) {
        // The time is in whole seconds and may be negative: -3000 gives "-3", which
        // `spreadsheetSafe` leaves as a number.
        for (const HistoryEvent& e : s.events)
            out += csvLine({ QString::number(s.run.id), QString::number(e.at / 1000), wallText(e.wall),
                e.kind, e.detail });
    }
    return out;
}

QString html(const QList<RunSummary>& runs, const QList<QByteArray>& charts)
{
    // Escapes the text but not the tag, so tags must be fixed words from this function. Recorded
    // names and details reach the page through here.
    auto cell = [](const QString& tag, const QString& text) {
        return QStringLiteral("<%1>%2</%1>").arg(tag, text.toHtmlEscaped());
    };
    // With `heading` set, row 0 becomes `th` cells and the other rows `td`.
    auto tableHtml = [&cell](const QList<QStringList>& rows, bool heading) {
        QString out = QStringLiteral("<table>\n");
        for (int r = 0; r < rows.size(); ++r) {
            out += QStringLiteral("<tr>");
            for (const QString& text : rows[r])
                out += cell(heading && r == 0 ? QStringLiteral("th") : QStringLiteral("td"), text);
            out += QStringLiteral("</tr>\n");
        }
        return out + QStringLiteral("</table>\n");
    };
    QString out
        = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>学习报告</title>\n"
                         "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 8px}"
                         "</style></head><body>\n<h1>学习报告</h1>\n");
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const RunSummary& s = runs[i];
        out += cell(QStringLiteral("h2"),
                   QStringLiteral("run %1: %2, mode %3")
                       .arg(s.run.id)
                       .arg(s.run.learner, modeText(s.run.mode)))
            + QLatin1Char('\n');
        out += QStringLiteral("<ul>\n");
        out += cell(QStringLiteral("li"), QStringLiteral("choices: ") + choicesText(s.run.choices));
        out += cell(QStringLiteral("li"), QStringLiteral("started: ") + wallText(s.run.startedWall));
        out += cell(QStringLiteral("li"),
            QStringLiteral("ended: %1 (%2)").arg(wallText(s.run.endedWall), endText(s.run)));
        out += cell(QStringLiteral("li"),
            QStringLiteral("portal time: %1, progress rose in %2 of it")
                .arg(duration(s.durationMs), percentText(risingPercent(s))));
        out += QStringLiteral("</ul>\n");
        // Charts belong to runs by position. A shorter list or an empty image leaves the picture
        // out; otherwise the bytes are embedded as base64, so the page needs no image file beside
        // it.
        if (i < charts.size() && !charts[i].isEmpty())
            out += QStringLiteral("<img alt=\"学习进度\" src=\"data:image/png;base64,%1\">\n")
                       .arg(QString::fromLatin1(charts[i].toBase64()));
        out += QStringLiteral("<h3>events</h3>\n");
        // Starts with the heading row, so a run without events still gets a table with its column
        // names.
        QList<QStringList> events { { QStringLiteral("time"), QStringLiteral("kind"),
            QStringLiteral("detail") } };
        events += eventRows(s);
        out += tableHtml(events, true);
        out += QStringLiteral("<h3>courses</h3>\n") + tableHtml(courseRows(s), true);
    }
    return out + QStringLiteral("</body></html>\n");
}

} // namespace HistoryReport
