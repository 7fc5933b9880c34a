/*
 * Shows recorded study runs in a dialog and writes the shown one out as an image or a table file.
 * reload() turns the history store into run summaries in m_runs, fills the run list and hands the
 * last run to showRun(), which sets the summary text, the chart and both tables. m_shown ties
 * these together: the save functions go through shownRun() and so write the run on screen. The
 * constructor builds empty widgets only, so reload() or openFresh() has to run before there is
 * anything to see or save.
 */
#include "ui/ReportWindow.h"

#include "core/AppLog.h"
#include "core/TextHelpers.h"
#include "history/HistoryStore.h"
#include "ui/HistoryChart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The table starts with columns but no rows; fillTables() sets the row count for the run it shows.
// The last column takes the spare width, which suits the events table, where that column holds the
// longest text.
QTableWidget* newTable(const QString& name, const QStringList& headings, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headings.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // The heading and a row or two: the chart takes what a small screen has left.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() * 3);
    return table;
}

// The row must already exist, since setItem() does not add rows. The table owns the new items and
// deletes those they replace, so a row can be filled again for another run.
void setRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// QSaveFile writes to a temporary file and puts it in place of path only in commit(). When
// opening, writing or committing fails, a file already at path therefore keeps its old content. A
// short write counts as a failure too.
bool writeFile(const QObject* from, const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    AppLog::instance().note(
        from, QStringLiteral("study report: %1 cannot be written: %2").arg(path, file.errorString()));
    return false;
}

// Qt's file list writes its dates in the system's locale; here they follow
// the interface's language, as the rest of the dialog does.
class InterfaceDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Changes only the displayed text of the date column; other roles and columns pass through.
    // The index belongs to this proxy, so it is mapped to the source before the file model is
    // asked for the time. With another kind of source model the cast gives null and the data stays
    // as it is.
    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int dateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == dateColumn)
            return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Where the desktop keeps such files; the home folder where it has none yet.
QString startFolder(QStandardPaths::StandardLocation where)
{
    // The location can be empty or name a folder that does not exist yet, hence both tests.
    const QString folder = QStandardPaths::writableLocation(where);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace

ReportWindow::ReportWindow(QString dataDir, QWidget* parent)
    : QDialog(parent)
    , m_dataDir(std::move(dataDir))
{
    setObjectName(QStringLiteral("reportWindow"));
    setWindowTitle(tr("学习报告"));
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("reportRuns"));
    layout->addWidget(m_choice);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("reportSummary"));
    // Learner names end up in this label; as plain text, a name containing something like <b>
    // shows as it is written.
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("reportChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    // Its axes stay readable on a small screen; the tables scroll first.
    m_chart->setMinimumHeight(200);
    layout->addWidget(m_chart, 4);
    m_events = newTable(QStringLiteral("reportEvents"), { tr("时间"), tr("事件"), tr("说明") }, this);
    layout->addWidget(m_events, 1);
    m_courses = newTable(QStringLiteral("reportCourses"),
        { tr("课程"), tr("开始进度"), tr("结束进度"), tr("已学完"), tr("学习时间") }, this);
    layout->addWidget(m_courses, 1);
    auto* buttons = new QHBoxLayout;
    m_saveChart = new QPushButton(tr("保存图表…"), this);
    m_saveChart->setObjectName(QStringLiteral("reportSaveChart"));
    m_saveTables = new QPushButton(tr("保存表格…"), this);
    m_saveTables->setObjectName(QStringLiteral("reportSaveTables"));
    auto* close = new QPushButton(tr("关闭"), this);
    buttons->addWidget(m_saveChart);
    buttons->addWidget(m_saveTables);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_saveChart, &QPushButton::clicked, this, [this] {
        askWhereToSave(tr("保存图表"), QStandardPaths::PicturesLocation, tr("学习进度.png"),
            tr("PNG 图片 (*.png)"), &ReportWindow::saveChart);
    });
    connect(m_saveTables, &QPushButton::clicked, this, [this] {
        askWhereToSave(tr("保存表格"), QStandardPaths::DocumentsLocation, tr("学习报告.csv"),
            tr("CSV 表格 (*.csv)"), &ReportWindow::saveTables);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // This serves a choice made by hand; reload() blocks the signal and calls showRun() itself.
    connect(m_choice, &QComboBox::currentIndexChanged, this, &ReportWindow::showRun);
}

void ReportWindow::reload()
{
    // The old index goes with the old runs: if the history now has none, shownRun() must return
    // null and not index an empty list.
    m_runs.clear();
    m_shown = -1;
    // The store lives only for this call; afterwards the window works from the summaries in
    // m_runs.
    HistoryStore history(HistoryStore::pathIn(m_dataDir), HistoryStore::Access::Read);
    for (const HistoryRun& run : history.runs())
        m_runs.append(HistoryReport::summarize(run, history.samples(run.id), history.events(run.id)));
    // Without the block, the first addItem() would make entry 0 current and draw that run before
    // the last one is chosen.
    const QSignalBlocker quiet(m_choice);
    m_choice->clear();
    // Learner and time go into one arg() call, so a learner name that itself contains %3 is not
    // taken for a place to fill.
    for (const RunSummary& s : std::as_const(m_runs))
        m_choice->addItem(tr("第%1次：%2，%3")
                              .arg(s.run.id)
                              .arg(s.run.learner,
                                  QDateTime::fromMSecsSinceEpoch(s.run.startedWall)
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    if (m_runs.isEmpty()) {
        // A missing history file counts as no records yet, even if opening it reported an error.
        // The error text appears only when the file exists but gave no runs and an error.
        const bool none = history.error().isEmpty() || !QFile::exists(HistoryStore::pathIn(m_dataDir));
        m_summary->setText(none ? tr("还没有学习记录。") : tr("无法读取学习记录：%1").arg(history.error()));
        // setChart() leaves the previous chart to the caller, so it is fetched first and deleted
        // once the view has let go of it. The empty chart keeps the curves of an earlier run from
        // staying visible.
        QChart* old = m_chart->chart();
        m_chart->setChart(new QChart);
        delete old;
        m_events->setRowCount(0);
        m_courses->setRowCount(0);
        // Nothing to save: an empty image or table would only puzzle.
        m_saveChart->setEnabled(false);
        m_saveTables->setEnabled(false);
        return;
    }
    // The signal is still blocked here, so showRun() needs its own call. With 5 runs both get
    // index 4.
    m_choice->setCurrentIndex(int(m_runs.size()) - 1);
    showRun(int(m_runs.size()) - 1);
}

void ReportWindow::showRun(int index)
{
    // A combo box reports -1 when it has no current entry; such an index leaves the shown run as
    // it is.
    if (index < 0 || index >= m_runs.size())
        return;
    m_shown = index;
    const RunSummary& s = m_runs[index];
    // A negative value means there is no share to give and shows as a dash, while 0 shows as 0%
    // and 42 as 42%.
    const int rising = HistoryReport::risingPercent(s);
    m_summary->setText(tr("学员：%1　模式：自动换课%2　选择：%3\n结束：%4　用时：%5　进度上升的时间：%6")
                           .arg(s.run.learner, QString::number(s.run.mode),
                               HistoryReport::shownChoices(s.run.choices).shown(),
                               HistoryReport::shownEnd(s.run).shown(), HistoryReport::duration(s.durationMs),
                               rising < 0 ? QStringLiteral("-") : QStringLiteral("%1%").arg(rising)));
    QChart* old = m_chart->chart();
    m_chart->setChart(HistoryChart::build(s));
    delete old;
    fillTables(s);
    // An earlier reload() that found no runs may have turned these off.
    m_saveChart->setEnabled(true);
    m_saveTables->setEnabled(true);
}

// showRun() sets m_shown only after its range check and reload() resets it, so a non-negative
// value is a valid index. The pointer leads into m_runs and must not be kept across a reload().
const RunSummary* ReportWindow::shownRun() const
{
    return m_shown >= 0 ? &m_runs[m_shown] : nullptr;
}

// The row counts come first, so that rows left from a longer run vanish and setRow() finds its
// rows. Column widths come last because they are measured from the cells then in place.
void ReportWindow::fillTables(const RunSummary& run)
{
    m_events->setRowCount(int(run.events.size()));
    for (int r = 0; r < run.events.size(); ++r) {
        const HistoryEvent& e = run.events[r];
        setRow(m_events, r,
            { HistoryReport::shownEventTime(e.at), HistoryReport::shownEventKind(e.kind).shown(),
                shownName(HistoryReport::shownEventDetail(e).shown(), 300) });
    }
    m_courses->setRowCount(int(run.courses.size()));
    for (int r = 0; r < run.courses.size(); ++r) {
        const CourseSummary& c = run.courses[r];
        setRow(m_courses, r,
            { shownName(c.name, 300), c.startProgress, c.endProgress, c.finished ? tr("是") : tr("否"),
                HistoryReport::duration(c.studiedMs) });
    }
    // Words and course names are read whole, not elided (but for names of hundreds of characters).
    m_events->resizeColumnsToContents();
    m_courses->resizeColumnsToContents();
}

// The image is made from the run's summary, not grabbed from the view. With no run shown the
// result is false and nothing is logged.
bool ReportWindow::saveChart(const QString& path) const
{
    const RunSummary* run = shownRun();
    return run && writeFile(this, path, HistoryChart::png(*run));
}

bool ReportWindow::saveTables(const QString& path) const
{
    const RunSummary* run = shownRun();
    return run && writeFile(this, path, HistoryReport::csv({ *run }).toUtf8());
}

// Loading comes before showing, so the window does not appear with its previous run first. The
// last two calls matter when it is already open behind another window.
void ReportWindow::openFresh()
{
    reload();
    show();
    raise();
    activateWindow();
}

// Both save buttons share this function; save is the member that writes to the chosen path. Folder
// and name are only suggestions the user can change.
void ReportWindow::askWhereToSave(const QString& title, QStandardPaths::StandardLocation folder,
    const QString& name, const QString& filter, bool (ReportWindow::*save)(const QString&) const)
{
    auto* dialog = new QFileDialog(this, title, startFolder(folder), filter);
    dialog->setObjectName(QStringLiteral("reportSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, so that its file list can speak the interface's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Set after the native dialog is turned off, because only Qt's own dialog has a file model to
    // wrap. The dialog is the proxy's parent, so both go together.
    dialog->setProxyModel(new InterfaceDates(dialog));
    dialog->selectFile(name);
    connect(dialog, &QFileDialog::fileSelected, this, [this, save](const QString& path) {
        if (!path.isEmpty())
            (this->*save)(path);
    });
    // Returns at once, and the dialog deletes itself on closing, so no pointer to it may be kept.
    dialog->open();
}
