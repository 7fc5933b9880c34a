#pragma once

#include "core/LogText.h"

#include <QDialog>
#include <QStringList>

struct CheckLine;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "检查门户": the portal check of one learner, its steps as a table (step,
// expected, found, ✔ or ✘, the page analysis of a failed step) and a button
// that opens the folder holding those analyses. The dialog only asks and
// shows; the window runs the check. Closing it cancels a check under way.
class CheckDialog : public QDialog {
    Q_OBJECT
public:
    CheckDialog(QString dumpFolder, QWidget* parent = nullptr);

    // Lists the learners with `chosen` selected (the first when it is not
    // there) and shows the dialog without blocking the caller.
    void openFor(const QStringList& learners, const QString& chosen);
    // The table of a check about to run: every step, none walked yet.
    void showPlan(const QList<CheckLine>& lines);
    void showLine(const CheckLine& line, int number, int total);
    void showSummary(const LogText& summary, bool held);
    void setRunning(bool running);
    void reject() override;
    QString dumpFolder() const { return m_dumpFolder; }

signals:
    // specialClass 1..5, or 0 for the list of unfinished courses.
    void checkRequested(const QString& learner, int specialClass);
    void cancelRequested();

private:
    void openFolder();

    QString m_dumpFolder;
    QComboBox* m_learners = nullptr;
    QComboBox* m_what = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_folder = nullptr;
    bool m_running = false;
};
