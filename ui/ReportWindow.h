#pragma once

#include "history/HistoryReport.h"

#include <QDialog>
#include <QList>
#include <QStandardPaths>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "学习报告": the runs of the study history one at a time, with the chart of
// their courses' progress, the share of time in which it rose, the events
// in time order and the table of courses; the chart saves as PNG and the
// tables as CSV (asked where in the user's Pictures and Documents folders).
// It only reads the history.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReportWindow(QString dataDir, QWidget* parent = nullptr);

    // Reads the history again and shows its last run.
    void reload();
    void showRun(int index);
    int runCount() const { return int(m_runs.size()); }
    const RunSummary* shownRun() const;

    // What the save buttons write after asking where; false with a log line when it cannot be written.
    bool saveChart(const QString& path) const;
    bool saveTables(const QString& path) const;

    // Opens the window on the history as it now is.
    void openFresh();

private:
    void fillTables(const RunSummary& run);
    // Qt's own dialog, modal and not waited for: the file is written when one is chosen.
    void askWhereToSave(const QString& title, QStandardPaths::StandardLocation folder, const QString& name,
        const QString& filter, bool (ReportWindow::*save)(const QString&) const);

    QString m_dataDir;
    QList<RunSummary> m_runs;
    int m_shown = -1;
    QComboBox* m_choice = nullptr;
    QLabel* m_summary = nullptr;
    QChartView* m_chart = nullptr;
    QTableWidget* m_events = nullptr;
    QTableWidget* m_courses = nullptr;
    QPushButton* m_saveChart = nullptr;
    QPushButton* m_saveTables = nullptr;
};
