/*
 * Shows a check of the portal as a table of steps and lets the user start or cancel it; the check
 * itself is not carried out here. Start and cancel go out as signals, and progress comes back
 * through showPlan, showLine and showSummary, while setRunning switches the controls between idle
 * and running. The same running flag decides whether closing the dialog also asks for a cancel.
 */
#include "ui/CheckDialog.h"

#include "courses/CheckReport.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The order must match the header labels set in the constructor; ColumnCount stays last because it
// serves as the number of columns.
enum Column { StepColumn, ExpectedColumn, FoundColumn, MarkColumn, DumpColumn, ColumnCount };

// The flags leave out editing, so the table is read-only. The tooltip repeats the text by default,
// because a narrow column cuts long text off.
QTableWidgetItem* cell(const QString& text, const QString& tip = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(tip.isEmpty() ? text : tip);
    return item;
}

} // namespace

CheckDialog::CheckDialog(QString dumpFolder, QWidget* parent)
    : QDialog(parent)
    , m_dumpFolder(std::move(dumpFolder))
{
    setObjectName(QStringLiteral("dlg_checkPortal"));
    setWindowTitle(tr("检查门户"));
    resize(900, 520);

    m_learners = new QComboBox(this);
    m_learners->setObjectName(QStringLiteral("cbb_checkLearner"));
    m_learners->setMinimumWidth(160);
    m_what = new QComboBox(this);
    m_what->setObjectName(QStringLiteral("cbb_checkWhat"));
    // The item's data is what checkRequested passes on: 0 for the unfinished courses, 1 to 5 for
    // the class at that position.
    m_what->addItem(tr("未完成课程（自动换课1）"), 0);
    for (int n = 1; n <= 5; ++n)
        m_what->addItem(tr("第 %1 个专题班（自动换课2）").arg(n), n);
    m_start = new QPushButton(tr("开始检查"), this);
    m_start->setObjectName(QStringLiteral("btn_checkStart"));
    m_cancel = new QPushButton(tr("取消检查"), this);
    m_cancel->setObjectName(QStringLiteral("btn_checkCancel"));
    m_cancel->hide();

    auto* intro = new QLabel(
        tr("像自动学习一样走一遍学习网站：登陆，点“未完成课程”或“我的专题班”，打开一门课程的播放器，"
           "看进度是否走动，然后关闭播放器。哪一步找不到需要的东西，就把那个网页的分析写入数据文件夹。"),
        this);
    intro->setWordWrap(true);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("tbl_check"));
    m_table->setHorizontalHeaderLabels({ tr("步骤"), tr("期望"), tr("找到"), tr("结果"), tr("网页分析") });
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(ExpectedColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(FoundColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(MarkColumn, QHeaderView::ResizeToContents);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbl_checkSummary"));
    m_summary->setWordWrap(true);
    // Characters such as < in a summary are shown as they are instead of being read as markup.
    m_summary->setTextFormat(Qt::PlainText);

    m_folder = new QPushButton(tr("打开网页分析所在的文件夹"), this);
    m_folder->setObjectName(QStringLiteral("btn_checkFolder"));
    auto* close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btn_checkClose"));
    // Push buttons in a QDialog are auto-default at first, and Enter would press one of them.
    for (QPushButton* button : { m_start, m_cancel, m_folder, close })
        button->setAutoDefault(false);

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel(tr("学员："), this));
    choice->addWidget(m_learners);
    choice->addWidget(new QLabel(tr("检查："), this));
    choice->addWidget(m_what);
    choice->addWidget(m_start);
    choice->addWidget(m_cancel);
    choice->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_folder);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addLayout(choice);
    column->addWidget(m_table, 1);
    column->addWidget(m_summary);
    column->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this,
        [this] { emit checkRequested(m_learners->currentText(), m_what->currentData().toInt()); });
    connect(m_folder, &QPushButton::clicked, this, &CheckDialog::openFolder);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Prevents a second click while the current step finishes. The dialog still counts as
        // running until setRunning(false), and the next setRunning(true) enables the button again.
        m_cancel->setEnabled(false);
        m_summary->setText(tr("正在取消检查：当前这一步结束后停止……"));
        emit cancelRequested();
    });
}

void CheckDialog::openFor(const QStringList& learners, const QString& chosen)
{
    m_learners->clear();
    m_learners->addItems(learners);
    // indexOf gives -1 for a learner who is not in the list, which becomes 0 and so selects the
    // first entry.
    m_learners->setCurrentIndex(std::max(0, int(learners.indexOf(chosen))));
    m_start->setEnabled(!learners.isEmpty());
    if (learners.isEmpty())
        m_summary->setText(tr("系统中没有任何学员：请先通过“学员管理”增加学员。"));
    show();
    raise();
    activateWindow();
}

// Lists all steps before any is walked. The result columns get blank cells, which wipes what an
// earlier check left there. It also clears the summary, so calling it after setRunning(true)
// removes the "please wait" text.
void CheckDialog::showPlan(const QList<CheckLine>& lines)
{
    m_table->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        m_table->setItem(row, StepColumn, cell(lines.at(row).step.shown()));
        m_table->setItem(row, ExpectedColumn, cell(lines.at(row).expected.shown()));
        for (int column : { FoundColumn, MarkColumn, DumpColumn })
            m_table->setItem(row, column, cell(QString()));
    }
    m_table->resizeColumnToContents(StepColumn);
    m_summary->clear();
}

// Fills in one step's outcome. number counts from 1, so step 3 goes to row 2, and it must lie
// between 1 and total. setItem deletes the cell it replaces, so a row can be written again.
void CheckDialog::showLine(const CheckLine& line, int number, int total)
{
    // Fits the table when the check has another number of steps than the plan shown, or when no
    // plan was shown.
    if (m_table->rowCount() != total)
        m_table->setRowCount(total);
    const int row = number - 1;
    m_table->setItem(row, StepColumn, cell(line.step.shown()));
    m_table->setItem(row, ExpectedColumn, cell(line.expected.shown()));
    const bool walked = line.walked();
    // Used only for a step that was not walked: any state other than Cancelled is put down to an
    // earlier failure.
    const QString notWalked = line.state == CheckLine::State::Cancelled ? tr("未检查：检查已取消")
                                                                        : tr("未检查：前面的步骤失败了");
    m_table->setItem(row, FoundColumn, cell(walked ? line.found.shown() : notWalked));
    QTableWidgetItem* mark = cell(CheckLine::mark(line.state));
    // A step that was not walked keeps the normal text colour, so red marks only steps that were
    // tried and did not hold.
    if (walked)
        mark->setForeground(line.state == CheckLine::State::Held ? QColor(Qt::darkGreen) : QColor(Qt::red));
    m_table->setItem(row, MarkColumn, mark);
    // The cell has just the file name and the tooltip the whole path; without a dump file both are
    // empty.
    m_table->setItem(row, DumpColumn, cell(QFileInfo(line.dumpFile).fileName(), line.dumpFile));
    // The walk's front stays in sight; the steps a failure prevented are not followed down.
    if (walked)
        m_table->scrollToItem(mark);
}

// The colour is set in the label's own palette and stays until setRunning(true) puts the dialog's
// palette back.
void CheckDialog::showSummary(const LogText& summary, bool held)
{
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::WindowText, held ? QColor(Qt::darkGreen) : QColor(Qt::red));
    m_summary->setPalette(palette);
    m_summary->setText(summary.shown());
}

// Start and cancel take turns in the same place, and the choices are locked during a check. Start
// is enabled again only if there is a learner to check. Ending a check leaves the summary alone,
// so its result stays readable.
void CheckDialog::setRunning(bool running)
{
    m_running = running;
    m_start->setEnabled(!running && m_learners->count() > 0);
    m_start->setVisible(!running);
    m_cancel->setVisible(running);
    m_cancel->setEnabled(running);
    m_learners->setEnabled(!running);
    m_what->setEnabled(!running);
    if (running) {
        m_summary->setPalette(palette());
        m_summary->setText(tr("正在检查，请稍候……"));
    }
}

// Reached from the close button, the Esc key and the window's own close control. Closing after
// cancel was pressed sends cancelRequested a second time, so its receiver must accept a repeat.
void CheckDialog::reject()
{
    // Nobody watches a check whose dialog is gone; its player would stay open until it ends.
    if (m_running)
        emit cancelRequested();
    QDialog::reject();
}

void CheckDialog::openFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_dumpFolder));
}
