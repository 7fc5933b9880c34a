/*
 * Lets the user choose which courses to study, with the ticks kept in the shared CourseList.
 * Signals from the list redraw the widgets, and a changed checkbox is written back through
 * takeTick; m_showing keeps these two directions from triggering each other. ask() ends with a yes
 * or no, either from the script without showing the window or from the finished dialog.
 */
#include "courses/CourseSelectDialog.h"

#include "core/AppLog.h"
#include "core/LogText.h"
#include "courses/CourseList.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// QT_TRANSLATE_NOOP only marks the text for translation, so the untranslated source is returned.
const QString reminderText()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("Log", "请您先选择要自动换课学习的课程！"));
}

QPushButton* button(const char* objectName, const QString& text)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(objectName));
    // Otherwise Enter in the dialog could press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The two hidden lists get the dialog as parent at once because no layout takes them over; m_names
// gets its parent from the layout.
CourseSelectDialog::CourseSelectDialog(CourseList& list, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , m_list(list)
    , m_names(new QListWidget)
    , m_links(new QListWidget(this))
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("Tfrm_cdfk"));
    setWindowTitle(tr("自动换课程"));
    resize(340, 471);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);

    m_names->setObjectName(QStringLiteral("CheckListBox1"));
    m_links->setObjectName(QStringLiteral("CheckListBox2"));
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_links->hide();
    m_grid->hide();
    m_grid->setColumnCount(CourseList::GridColumns);
    connect(m_names, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { takeTick(m_names->row(item)); });

    auto* ok = button("Button1", tr("确定"));
    auto* cancel = button("Button2", tr("取消"));
    auto* all = button("Button3", tr("全选 "));
    connect(ok, &QPushButton::clicked, this, &CourseSelectDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, &m_list, &CourseList::tickAll);

    auto* hint = new QLabel(tr("(您可以全选，超过规定学习时间的课软件会跳过)"));
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("请选择您要自动换课学习的所有课程：")));
    top->addStretch();
    top->addWidget(all);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);
    layout->addWidget(m_names);
    layout->addLayout(buttons);

    connect(&m_list, &CourseList::namesChanged, this, &CourseSelectDialog::showNames);
    connect(&m_list, &CourseList::gridChanged, this, &CourseSelectDialog::showGrid);
    // The list may have been filled before its signals were connected, so both views are drawn
    // once here.
    showNames();
    showGrid();
}

void CourseSelectDialog::confirm()
{
    if (m_list.anyTicked()) {
        accept();
        return;
    }
    AppLog::instance().message(this, reminderText());
    // Logged as its source, shown in the interface's language.
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, windowTitle(), LogText(reminderText()).shown(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("checkselReminder"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the selection dialog stays up because accept() was not called.
    box->open();
}

QCoro::Task<bool> CourseSelectDialog::ask(DialogAnswers answers)
{
    if (answers.scripted) {
        if (answers.allCourses)
            m_list.tickAll();
        else
            m_list.tickOnly(answers.courses);
        if (m_list.anyTicked())
            co_return true;
        // Nobody could tick another course: the reminder is logged and the choice ends as cancelled.
        AppLog::instance().message(this, reminderText());
        co_return false;
    }
    open();
    // Cancelling and closing the window both finish with Rejected, so both give false.
    const int result = co_await qCoro(this, &QDialog::finished);
    co_return result == QDialog::Accepted;
}

void CourseSelectDialog::showNames()
{
    if (m_showing)
        return;
    // Each new item is already in m_names when its flags are set, which emits itemChanged while it
    // still reads as unticked; without the guard, takeTick would clear the course's tick before
    // isTicked is asked.
    m_showing = true;
    m_names->clear();
    for (int i = 0; i < m_list.count(); ++i) {
        auto* item = new QListWidgetItem(m_list.name(i), m_names);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(m_list.isTicked(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_links->clear();
    for (int i = 0; i < m_list.linkCount(); ++i)
        m_links->addItem(m_list.linkText(i));
    m_showing = false;
}

void CourseSelectDialog::showGrid()
{
    m_grid->setRowCount(m_list.gridRowCount());
    for (int r = 0; r < m_list.gridRowCount(); ++r) {
        // setItem deletes the item it replaces, so refilling needs no clearing.
        for (int c = 0; c < CourseList::GridColumns; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(m_list.gridCell(r, c)));
    }
}

void CourseSelectDialog::takeTick(int row)
{
    if (m_showing || row < 0)
        return;
    // Items stand in course order, so the row is the course index. The guard stops a namesChanged
    // raised by setTicked from rebuilding m_names while its item is still being handled.
    m_showing = true;
    m_list.setTicked(row, m_names->item(row)->checkState() == Qt::Checked);
    m_showing = false;
}
