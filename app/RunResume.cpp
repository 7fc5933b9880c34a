/*
 * Finds a run that was recorded without an end and turns it back into command-line options.
 * unfinishedRun reads the history, question words the offer to the user, and script fills the
 * CommandLine for a scripted run. The choices are stored as JSON text, and missing ones fall back
 * to defaults.
 */
#include "app/RunResume.h"

#include "app/CommandLine.h"
#include "core/AppLog.h"
#include "store/HistoryReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Text that is not a JSON object gives an empty object, so callers see every choice as missing
// instead of an error.
QJsonObject choicesOf(const HistoryRun& run)
{
    return QJsonDocument::fromJson(run.choices.toUtf8()).object();
}

} // namespace

namespace RunResume {

std::optional<HistoryRun> unfinishedRun(const QString& dataDir, QString* unreadable)
{
    const QString path = HistoryStore::pathIn(dataDir);
    HistoryStore history(path, HistoryStore::Access::Read);
    if (!history.open()) {
        // A history file that does not exist is the normal first start and leaves `unreadable`
        // untouched.
        if (unreadable && QFileInfo::exists(path))
            *unreadable = history.error();
        return std::nullopt;
    }
    const QList<HistoryRun> runs = history.runs();
    // Only the last run counts: an older one without an end is not offered once a later run has
    // been recorded.
    if (runs.isEmpty() || runs.constLast().ended())
        return std::nullopt;
    return runs.constLast();
}

void script(const HistoryRun& run, CommandLine& cl)
{
    const QJsonObject choices = choicesOf(run);
    cl.login = run.learner;
    cl.autoMode = run.mode == 2 ? 2 : 1;
    // For mode 2 the address is emptied, which makes the script skip its --open step. The clicks
    // are cleared too, since they would lead away from the page reached.
    cl.openUrl = cl.autoMode == 1 ? run.courseList : QString();
    cl.clicks.clear();
    // Missing gives 1, and a stored 9 becomes 5.
    cl.specialClass = std::clamp(choices.value(QStringLiteral("specialClass")).toInt(1), 1, 5);
    const QJsonValue courses = choices.value(QStringLiteral("courses"));
    // No stored array means all courses; a stored empty array means a selection with nothing in
    // it.
    cl.allCourses = !courses.isArray();
    cl.courses.clear();
    for (const QJsonValue& n : courses.toArray())
        cl.courses.append(n.toInt());
    if (choices.contains(QStringLiteral("netSpeed")))
        cl.netSpeed = std::clamp(choices.value(QStringLiteral("netSpeed")).toInt(), 0, 4);
    // The record can turn this on but not off, so a value already set in `cl` survives.
    cl.quickSwitch = cl.quickSwitch || choices.value(QStringLiteral("quickSwitch")).toBool();
    // One arg() for all: a name holding "%3" stays the name.
    AppLog::instance().note(QStringLiteral("resuming run %1 of learner %2, mode %3, choices %4")
                                .arg(QString::number(run.id), run.learner, QString::number(cl.autoMode), run.choices));
}

LogText question(const HistoryRun& run)
{
    // Maps the mode just as script() does, so the user is asked about the mode that will be
    // started.
    return LogText::composed(QT_TRANSLATE_NOOP("Log", "继续上次的学习？\n学员：%1\n模式：自动换课%2\n选择："),
               run.learner, QString::number(run.mode == 2 ? 2 : 1))
        + HistoryReport::shownChoices(run.choices);
}

} // namespace RunResume
