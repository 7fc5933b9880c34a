/*
 * Finds the run that a restart may carry on and turns its stored row into start settings and a
 * question for the user. Only the newest run counts: an older one without an end is passed over
 * once a later run has ended.
 */
#include "history/RunResume.h"

#include "core/AppLog.h"
#include "history/HistoryReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

// Text that is not a JSON object gives an empty object, so script() falls back to its defaults.
QJsonObject choicesOf(const HistoryRun& run)
{
    return QJsonDocument::fromJson(run.choices.toUtf8()).object();
}

} // namespace

namespace RunResume {

Result<std::optional<HistoryRun>> unfinishedRun(const QString& dataDir)
{
    const QString path = HistoryStore::pathIn(dataDir);
    HistoryStore history(path, HistoryStore::Access::Read);
    if (!history.open()) {
        // A failed open is an error only if the file is there; without one there is simply nothing
        // to resume.
        if (QFileInfo::exists(path))
            return Failed(history.error());
        return std::optional<HistoryRun>();
    }
    const QList<HistoryRun> runs = history.runs();
    if (runs.isEmpty() || runs.constLast().ended())
        return std::optional<HistoryRun>();
    return std::optional<HistoryRun>(runs.constLast());
}

ResumeScript script(const HistoryRun& run)
{
    const QJsonObject choices = choicesOf(run);
    ResumeScript resume;
    resume.learner = run.learner;
    resume.autoMode = run.mode == 2 ? 2 : 1;
    resume.openUrl = resume.autoMode == 1 ? run.courseList : QString();
    // Stored numbers are forced into range: 9 becomes 5, and a missing value becomes 1.
    resume.specialClass = std::clamp(choices.value(QStringLiteral("specialClass")).toInt(1), 1, 5);
    const QJsonValue courses = choices.value(QStringLiteral("courses"));
    // Anything but an array means all courses; an empty array means a choice of none.
    resume.allCourses = !courses.isArray();
    for (const QJsonValue& n : courses.toArray())
        resume.courses.append(n.toInt());
    if (choices.contains(QStringLiteral("netSpeed")))
        resume.netSpeed = std::clamp(choices.value(QStringLiteral("netSpeed")).toInt(), 0, 4);
    resume.quickSwitch = choices.value(QStringLiteral("quickSwitch")).toBool();
    // One arg() for all: a name holding "%3" stays the name.
    AppLog::instance().note(
        QStringLiteral("resuming run %1 of learner %2, mode %3, choices %4")
            .arg(QString::number(run.id), run.learner, QString::number(resume.autoMode), run.choices));
    return resume;
}

LogText question(const HistoryRun& run)
{
    // Uses the same mode rule as script(), so the question names the mode that would start.
    return LogText::composed(QT_TRANSLATE_NOOP("Log", "继续上次的学习？\n学员：%1\n模式：自动换课%2\n选择："),
               run.learner, QString::number(run.mode == 2 ? 2 : 1))
        + HistoryReport::shownChoices(run.choices);
}

} // namespace RunResume
