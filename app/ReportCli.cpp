/*
 * Prints the recorded study runs. The history is opened for reading, the wanted runs are turned
 * into summaries, and the summaries are rendered in the chosen format. The store reports trouble
 * through error(), which is checked after the reads and before any output, so standard output
 * stays empty when the report is refused.
 */
#include "app/ReportCli.h"

#include "app/CliOutput.h"
#include "app/CommandLine.h"
#include "core/AppLog.h"
#include "history/HistoryReport.h"
#include "history/HistoryStore.h"
#include "ui/HistoryChart.h"

#include <QTextStream>

#include <unistd.h>

using CliOutput::refuse;

int ReportCli::run(const CommandLine& cl, const QString& dataDir)
{
    HistoryStore store(HistoryStore::pathIn(dataDir), HistoryStore::Access::Read);
    if (!store.open())
        return refuse(QStringLiteral("the study history cannot be read: %1").arg(store.error()));
    QList<HistoryRun> runs = store.runs(cl.reportLearner);
    // Has to come before the isEmpty test: a failed read would otherwise be told to the user as a
    // history without runs.
    if (!store.error().isEmpty())
        return refuse(QStringLiteral("the study history cannot be read: %1").arg(store.error()));
    if (runs.isEmpty()) {
        return refuse(cl.reportLearner.isEmpty()
                ? QStringLiteral("the study history holds no run yet")
                : QStringLiteral("the study history holds no run of learner %1")
                      .arg(AppLog::oneLine(cl.reportLearner)));
    }
    // Without --run all the list shrinks to its last entry; constLast() needs the list to be
    // non-empty, which the test above ensures.
    if (!cl.reportAllRuns)
        runs = { runs.constLast() };
    QList<RunSummary> summaries;
    for (const HistoryRun& run : runs)
        summaries.append(HistoryReport::summarize(run, store.samples(run.id), store.events(run.id)));
    if (!store.error().isEmpty())
        return refuse(QStringLiteral("the study history cannot be read: %1").arg(store.error()));
    QString out;
    if (cl.reportFormat == QLatin1String("csv"))
        out = HistoryReport::csv(summaries);
    else if (cl.reportFormat == QLatin1String("html")) {
        // One chart for each summary and in the same order, so charts and runs can be matched by
        // position.
        QList<QByteArray> charts;
        for (const RunSummary& s : std::as_const(summaries))
            charts.append(HistoryChart::png(s));
        out = HistoryReport::html(summaries, charts);
    } else
        out = HistoryReport::text(summaries);
    // The names are the portal's text: on a terminal they must not act on it.
    if (cl.reportFormat == QLatin1String("text") || ::isatty(STDOUT_FILENO))
        out = AppLog::terminalSafe(out);
    // CSV and HTML sent to a file or a pipe arrive here unaltered; text has been through
    // terminalSafe wherever it goes.
    CliOutput::out() << out << Qt::flush;
    return 0;
}
