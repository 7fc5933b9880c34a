/*
 * Runs the three-page dialog that adds, changes and deletes learners in a LearnerStore. The
 * constructor builds the pages and then wires each action button to a coroutine, so a message box
 * can be awaited without blocking the event loop. Adding and changing read the fields into a
 * trimmed Learner, pass it through refuseMissing and only then call the store. Every successful
 * write ends in reloadLearners, which refills both lists and shows the first learner again.
 * Openings go through openDialog, which shows the window before it touches the store.
 */
#include "store/LearnerDialog.h"

#include "core/Guard.h"
#include "core/Settings.h"
#include "core/Shell.h"
#include "store/LearnerChecks.h"
#include "store/MinutesBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kDbError = QStringLiteral(QT_TRANSLATE_NOOP("Log", "连接数据库出错!"));
const QString kChooseLearner = QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先选择要修改的学员姓名！"));

// Indexed by LearnerField, so the order must stay name, address, account. Three entries are enough
// because firstMissing does not report the password, which may be empty.
const QStringList kAddMissing = {
    QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先输入学员姓名！只是个代号，在软件中学员姓名不能重复。")),
    QStringLiteral(QT_TRANSLATE_NOOP(
        "Log", "请先输入学习登陆网址（学习登陆前有登陆口【即要求输帐号密码时】的那个网址）！")),
    QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先输入学员帐号（即学习登陆时的帐号或用户名）！")),
};
// Same order and indexing as kAddMissing. An emptied name on the change page is answered with the
// request to choose a learner.
const QStringList kModifyMissing = {
    kChooseLearner,
    QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先输入学习登陆网址（即登陆前有登陆口的那个网址）！")),
    QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先输入学员帐号（即登陆时的帐号或用户名）")),
};
const QString kDuplicate = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "系统中已存在此学员！请使用其它的学员姓名（只是个代号）。\n"
    "若你想对此学员进行修改，则请进入“修改学员”页进行修改。"));

LogText renameRefused(const QString& name)
{
    return LogText::composed(
        QT_TRANSLATE_NOOP(
            "Log", "学员：%1 在系统中已存在，修改学员失败。换个其它学员姓名（只是个代号，不能重复）试试。"),
        name);
}

// The field's name and the complaint are translated apart, so that both languages read naturally.
const char* const kFieldNames[]
    = { QT_TRANSLATE_NOOP("Log", "学员姓名"), QT_TRANSLATE_NOOP("Log", "登陆网址"),
          QT_TRANSLATE_NOOP("Log", "登陆帐号"), QT_TRANSLATE_NOOP("Log", "登陆密码") };

// Joins the translated field name and the limit. Field 1, for example, gives the label 登陆网址
// followed by the complaint with 254 in it.
LogText tooLongMessage(int field)
{
    // Indexed by LearnerField. These numbers are only for the message; the test itself is
    // LearnerChecks::firstTooLong, so a changed limit has to be changed there, here and in the
    // length checks of the database schema.
    static const int limits[] = { 50, 254, 50, 50 };
    return LogText(kFieldNames[field])
        + LogText::composed(
            QT_TRANSLATE_NOOP("Log", "太长了，最多%1个字符！"), QString::number(limits[field]));
}

LogText controlMessage(int field)
{
    return LogText(kFieldNames[field])
        + LogText(QT_TRANSLATE_NOOP("Log", "中不能有换行、制表等控制字符，请重新输入！"));
}

QLabel* note(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

QComboBox* learnerList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    list->setMinimumWidth(200);
    return list;
}

} // namespace

// The settings are needed only while the add page is built and are not kept, whereas the store and
// the shell are held by reference and must outlive the dialog.
LearnerDialog::LearnerDialog(LearnerStore& store, const Settings& settings, Shell& shell, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("Tfrm_xygl"));
    setWindowTitle(tr("学员管理"));
    // CustomizeWindowHint drops the default decorations, so the title and the close button have to
    // be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* pages = m_pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->addTab(buildAddPage(settings.portalIndexUrl()), tr("新增学员"));
    pages->addTab(buildModifyPage(), tr("修改学员"));
    pages->addTab(buildDeletePage(), tr("删除学员"));

    auto* closeNote = note(tr("(完成操作后，点“关闭”按钮）"), this);
    closeNote->setStyleSheet(QStringLiteral("color: blue"));
    auto* closeButton = new QPushButton(tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("Button2"));
    // Closing undoes nothing: a change is already in the store once its own button's handler has
    // succeeded.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Shown while the store is sealed under the built-in default password.
    m_keyWarning = new QLabel(LogText::translated(defaultPasswordWarning()), this);
    m_keyWarning->setObjectName(QStringLiteral("defaultKeyWarning"));
    m_keyWarning->setStyleSheet(QStringLiteral("color: red"));
    m_keyWarning->setWordWrap(true);
    // Stays hidden until showKeyWarning has asked the store what it is sealed under.
    m_keyWarning->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(closeNote, 1);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(m_keyWarning);
    layout->addLayout(bottom);
    // Ties the dialog to its size hint, so the user cannot resize it and a changed width limit on
    // a side note changes the whole window. fitSideNotes depends on that.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Must come after the three pages are built, because it connects buttons that the build
    // methods create.
    connectHandlers();
}

// Adds one labelled row. The grid must already be installed on a widget, since that widget becomes
// the parent of the label and the edit. Without a note the third column stays empty, as on the
// change page.
QLineEdit* LearnerDialog::addField(QGridLayout* grid, int row, const QString& label, const QString& name,
    const QString& hint, const QString& noteText)
{
    QWidget* page = grid->parentWidget();
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setMinimumWidth(260);
    grid->addWidget(new QLabel(label, page), row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    if (!noteText.isEmpty())
        grid->addWidget(sideNote(noteText, page), row, 2);
    return edit;
}

// Creates a wrapping note and records it in m_sideNotes, which is how fitSideNotes finds it. The
// page owns the label; the list merely points to it.
QLabel* LearnerDialog::sideNote(const QString& text, QWidget* page)
{
    QLabel* label = note(text, page);
    label->setWordWrap(true);
    m_sideNotes << label;
    return label;
}

// Works in two passes: measure the dialog with unrestricted notes, then narrow the notes by what
// does not fit. With a width of 1100, a frame allowance of 20 and a screen of 1024, the excess is
// 96, so a note that asks for 300 pixels is limited to 204.
void LearnerDialog::fitSideNotes()
{
    // Limits from an earlier opening are lifted first; otherwise notes once narrowed would stay
    // narrow on a wider screen.
    for (QLabel* label : std::as_const(m_sideNotes))
        label->setMaximumWidth(QWIDGETSIZE_MAX);
    adjustSize();
    // The dialog is not placed yet, so the screen is taken from the parent's window, over which it
    // will open.
    const QWidget* over = parentWidget() ? parentWidget()->window() : this;
    const QScreen* screen = over->screen();
    if (!screen)
        return;
    // Room for a window frame on both sides.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 16;
    const int excess = width() + frame - screen->availableGeometry().width();
    if (excess <= 0)
        return;
    // The notes share one grid column, so each gives up the full excess. The floor of twelve
    // average characters keeps a note readable, even if the dialog then remains wider than the
    // screen.
    for (QLabel* label : std::as_const(m_sideNotes))
        label->setMaximumWidth(
            std::max(label->fontMetrics().averageCharWidth() * 12, label->sizeHint().width() - excess));
    adjustSize();
}

// The minutes counterpart of addField: box and unit share the middle column, and the stretch keeps
// them to the left.
MinutesBox* LearnerDialog::addMinutes(
    QGridLayout* grid, int row, const QString& name, const QString& noteText)
{
    QWidget* page = grid->parentWidget();
    auto* box = new MinutesBox(page);
    box->setObjectName(name);
    auto* unit = new QHBoxLayout;
    unit->addWidget(box);
    unit->addWidget(new QLabel(tr("分钟"), page));
    unit->addStretch(1);
    grid->addWidget(new QLabel(tr("每门课程要求学习时间："), page), row, 0, Qt::AlignRight);
    grid->addLayout(unit, row, 1);
    if (!noteText.isEmpty())
        grid->addWidget(sideNote(noteText, page), row, 2);
    return box;
}

// The page starts without a parent; addTab in the constructor takes it over.
QWidget* LearnerDialog::buildAddPage(const QString& portalIndexUrl)
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(tr("输入要新增加的学员学习信息："), page);
    auto* grid = new QGridLayout(group);
    m_addName = addField(grid, 0, tr("学员姓名："), QStringLiteral("xz_name"),
        tr("学员代号，用于在一键登陆时区分不同学员"), tr("(只是个代号，软件中的学员姓名不能重复)"));
    m_addUrl = addField(grid, 1, tr("登陆网址："), QStringLiteral("xz_url"),
        tr("你正常学习时的登陆网址（即登陆前有登陆口的那个网址）"),
        tr("(平时学习时有输入帐号密码即有登陆口时的网址）"));
    m_addAccount = addField(grid, 2, tr("登陆帐号："), QStringLiteral("xz_user"),
        tr("正常学习要输入的登陆帐号（即登陆时的用户名）"), tr("(平时学习时输入的学习帐号或用户名）"));
    m_addPassword = addField(grid, 3, tr("登陆密码："), QStringLiteral("xz_pass"),
        tr("正常学习时要输入的登陆密码"), tr("(平时学习时输入的学习密码）"));
    m_addPassword->setEchoMode(QLineEdit::Password);
    m_addMinutes = addMinutes(grid, 4, QStringLiteral("xz_time"), tr("(根据您的学习要求设每门课学习时间）"));
    // The configured portal address is a starting value the user may overwrite. addLearner does
    // not clear it after a success.
    m_addUrl->setText(portalIndexUrl);

    auto* add = new QPushButton(tr("增加"), page);
    add->setObjectName(QStringLiteral("xz"));
    m_addButton = add;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(note(tr("(输入学员信息后，点“增加”按钮）"), page));
    layout->addWidget(add, 0, Qt::AlignRight);
    return page;
}

QWidget* LearnerDialog::buildModifyPage()
{
    auto* page = new QWidget;
    auto* choose = new QGroupBox(tr("选择要修改的学员:"), page);
    auto* chooseRow = new QHBoxLayout(choose);
    m_editList = learnerList(QStringLiteral("xg_ccxy"), choose);
    chooseRow->addWidget(new QLabel(tr("已存在的学员："), choose));
    chooseRow->addWidget(m_editList, 1);
    m_newWindowButton = new QPushButton(tr("在新窗口中学习"), choose);
    m_newWindowButton->setObjectName(QStringLiteral("xg_newWindow"));
    m_newWindowButton->setToolTip(tr("在单独的窗口中登陆这位学员并学习，与其他学员互不影响"));
    chooseRow->addWidget(m_newWindowButton);

    auto* group = new QGroupBox(tr("当前学员信息修改为："), page);
    auto* grid = new QGridLayout(group);
    m_editName = addField(grid, 0, tr("学员姓名："), QStringLiteral("xg_name"));
    m_editUrl = addField(grid, 1, tr("登陆网址："), QStringLiteral("xg_url"));
    m_editAccount = addField(grid, 2, tr("登陆帐号："), QStringLiteral("xg_user"));
    m_editPassword = addField(grid, 3, tr("登陆密码："), QStringLiteral("xg_pass"));
    m_editPassword->setEchoMode(QLineEdit::Password);
    // Lets eventFilter see the keys typed in this field. The password field of the add page has no
    // such filter.
    m_editPassword->installEventFilter(this);
    m_editMinutes = addMinutes(grid, 4, QStringLiteral("xg_time"));

    auto* save = new QPushButton(tr("修改"), page);
    save->setObjectName(QStringLiteral("xg"));
    m_saveButton = save;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(choose);
    layout->addWidget(group);
    layout->addWidget(note(tr("选择要修改的学员，修改学员信息后，"), page));
    layout->addWidget(note(tr("点“修改”按钮"), page));
    layout->addWidget(save, 0, Qt::AlignRight);
    return page;
}

QWidget* LearnerDialog::buildDeletePage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(tr("选择要删除的学员："), page);
    auto* row = new QHBoxLayout(group);
    m_removeList = learnerList(QStringLiteral("sc_ccxy"), group);
    row->addWidget(new QLabel(tr("已存在的学员："), group));
    row->addWidget(m_removeList, 1);

    auto* remove = new QPushButton(tr("删除"), page);
    remove->setObjectName(QStringLiteral("sc_del"));
    m_removeButton = remove;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(remove, 0, Qt::AlignRight);
    layout->addStretch(1);
    return page;
}

// The helper turns a coroutine method into a plain slot: a slot cannot co_await, so the task is
// handed to Guard::detach together with a name for the action. The names are string literals, so
// the captured pointers stay valid.
void LearnerDialog::connectHandlers()
{
    const auto handler = [this](const char* name, QCoro::Task<> (LearnerDialog::*method)()) {
        return [this, name, method] { Guard::detach((this->*method)(), QString::fromLatin1(name), this); };
    };
    connect(m_addButton, &QPushButton::clicked, this, handler("xzClick", &LearnerDialog::addLearner));
    connect(
        m_saveButton, &QPushButton::clicked, this, handler("xgClick", &LearnerDialog::saveChangedLearner));
    connect(m_removeButton, &QPushButton::clicked, this,
        handler("sc_delClick", &LearnerDialog::removeChosenLearner));
    // The signal activated comes from a choice by the user, not from setCurrentIndex. Refilling
    // the list therefore does not run this handler, and reloadLearners calls showChosenLearner
    // itself.
    connect(
        m_editList, &QComboBox::activated, this, handler("xg_ccxySelect", &LearnerDialog::showChosenLearner));
    // The name is taken first, then the dialog closes, and the signal goes out last, so its
    // receivers run with this modal dialog already out of the way. An empty list makes the click
    // do nothing.
    connect(m_newWindowButton, &QPushButton::clicked, this, [this] {
        const QString name = m_editList->currentText();
        if (name.isEmpty())
            return;
        accept();
        emit newWindowRequested(name);
    });
}

void LearnerDialog::showEvent(QShowEvent* event)
{
    // Before the dialog centres itself on its parent, at the size it opens with.
    if (!event->spontaneous())
        fitSideNotes();
    QDialog::showEvent(event);
}

// Returns while the dialog is still open. The reload runs up to its first suspension before the
// focus is set, because QCoro tasks start at once.
void LearnerDialog::openDialog()
{
    open();
    // Loaded once the dialog is up: a box about the database must open over it, not under it.
    Guard::detach(reloadLearners(), QStringLiteral("Tfrm_xygl FormShow"), this);
    focusFirstField();
}

// A store that cannot tell its key kind hides the warning as well; the failure itself is reported
// by reloadLearners, which calls this after the names were read.
void LearnerDialog::showKeyWarning()
{
    const Stored<KeyKind> kind = m_store.keyKind();
    m_keyWarning->setVisible(kind.ok() && kind.value == KeyKind::DefaultPassword);
}

// A user can type at once instead of reaching for the mouse first.
void LearnerDialog::focusFirstField()
{
    // The focus chain is a ring, so the walk stops when it comes back to the page or leaves the
    // page's own widgets. The first enabled widget reachable with Tab gets the focus; on the add
    // page that is the name field.
    QWidget* page = m_pages->currentWidget();
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Ctrl+Alt+F in the password field of the change page switches between dots and plain text.
bool LearnerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editPassword && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto chord = Qt::ControlModifier | Qt::AltModifier;
        // Masking with the chord lets further modifiers such as Shift be held as well, while Ctrl
        // or Alt alone does not match.
        if (key->key() == Qt::Key_F && (key->modifiers() & chord) == chord) {
            m_editPassword->setEchoMode(
                m_editPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
            // Swallows the key so that the line edit does not also handle it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The text is taken by value because a coroutine keeps its parameters in its frame; a reference to
// a caller's temporary could dangle after the suspension. The focus moves after the awaited
// message, to the field that has to be corrected.
QCoro::Task<> LearnerDialog::error(LogText text, QWidget* focus)
{
    co_await m_shell.showMessage(MessageIcon::Critical, text);
    if (focus)
        focus->setFocus();
}

QCoro::Task<> LearnerDialog::info(LogText text)
{
    co_await m_shell.showMessage(MessageIcon::Information, text);
}

// Minutes travel as text so that trimmedDraft does the clamping. The callers write the result back
// into the box.
Learner LearnerDialog::readFields(
    QLineEdit* name, QLineEdit* url, QLineEdit* account, QLineEdit* password, MinutesBox* minutes) const
{
    return LearnerChecks::trimmedDraft(
        name->text(), url->text(), account->text(), password->text(), minutes->cleanText());
}

// Returns true when the entry was refused and the user has been told. Both lists are indexed by
// LearnerField: an empty account is index 2, which picks messages[2] and puts the focus on
// fields[2]. So fields needs four entries and messages three. Parameters are by value because the
// coroutine suspends while they are in use.
QCoro::Task<bool> LearnerDialog::refuseMissing(Learner learner, QStringList messages, QList<QWidget*> fields)
{
    if (const auto missing = LearnerChecks::firstMissing(learner)) {
        const int index = int(*missing);
        co_await error(messages.at(index), fields.at(index));
        co_return true;
    }
    // Missing fields are ruled out first, so the user hears one complaint at a time, about the
    // earliest rule broken.
    if (const auto control = LearnerChecks::firstWithControl(learner)) {
        const int index = int(*control);
        const LogText text = controlMessage(index);
        co_await error(text, fields.at(index));
        co_return true;
    }
    // Only the address has this rule, so the index is fixed instead of coming from the check.
    if (!LearnerChecks::isWebAddress(learner.url)) {
        const int index = int(LearnerChecks::LearnerField::Url);
        co_await error(LogText(kFieldNames[index])
                + LogText(QT_TRANSLATE_NOOP("Log", "必须是以 http:// 或 https:// 开头的网址，请重新输入！")),
            fields.at(index));
        co_return true;
    }
    // The columns hold only so much; a longer entry is refused before the write.
    if (const auto tooLong = LearnerChecks::firstTooLong(learner)) {
        const int index = int(*tooLong);
        const LogText text = tooLongMessage(index);
        co_await error(text, fields.at(index));
        co_return true;
    }
    co_return false;
}

// Also called after each successful change, which moves both lists back to the first learner.
QCoro::Task<> LearnerDialog::reloadLearners()
{
    // Emptied before the read, so after a failure neither list offers names that may no longer be
    // stored.
    m_editList->clear();
    m_removeList->clear();
    const Stored<QStringList> stored = m_store.names();
    if (!stored.ok()) {
        co_await error(kDbError);
        co_return;
    }
    showKeyWarning();
    // Refers into the local result, which lives in the coroutine frame and so survives the later
    // co_await.
    const QStringList& names = stored.value;
    if (names.isEmpty()) {
        clearModifyFields();
        co_return;
    }
    m_editList->addItems(names);
    m_removeList->addItems(names);
    m_editList->setCurrentIndex(0);
    m_removeList->setCurrentIndex(0);
    co_await showChosenLearner();
}

// Empties the text fields when no learner is left to show; the minutes box keeps its value.
void LearnerDialog::clearModifyFields()
{
    for (QLineEdit* field : { m_editName, m_editUrl, m_editAccount, m_editPassword })
        field->clear();
}

QCoro::Task<> LearnerDialog::addLearner()
{
    const Learner learner = readFields(m_addName, m_addUrl, m_addAccount, m_addPassword, m_addMinutes);
    // Shows the clamped number even if the entry is refused afterwards: 5 typed in the box becomes
    // 10.
    m_addMinutes->setValue(learner.minutes);
    const QList<QWidget*> fields { m_addName, m_addUrl, m_addAccount, m_addPassword };
    const bool refused = co_await refuseMissing(learner, kAddMissing, fields);
    if (refused)
        co_return;
    // Asking first gives the usual duplicate its answer without a write. Another process can still
    // add the name between this call and add, so Duplicate from add is handled by the same branch
    // below.
    const Stored<bool> found = m_store.exists(learner.name);
    if (!found.ok()) {
        co_await error(kDbError);
        co_return;
    }
    const StoreStatus added = found.value ? StoreStatus::Duplicate : m_store.add(learner);
    if (added == StoreStatus::Duplicate) {
        co_await error(kDuplicate, m_addName);
        co_return;
    }
    if (added != StoreStatus::Ok) {
        co_await error(kDbError);
        co_return;
    }
    co_await info(QStringLiteral(QT_TRANSLATE_NOOP("Log", "添加学员成功!")));
    // Clearing waits for success, so a refused entry can be corrected instead of retyped. Address
    // and minutes stay for the next learner.
    m_addName->clear();
    m_addAccount->clear();
    m_addPassword->clear();
    co_await reloadLearners();
}

QCoro::Task<> LearnerDialog::showChosenLearner()
{
    const QString chosen = m_editList->currentText();
    if (chosen.isEmpty())
        co_return;
    // Failed also covers a row that was found but whose password cannot be unsealed or whose
    // minutes are no number. NotFound, for a learner deleted since the list was filled, leaves the
    // fields as they are without a message.
    const Stored<Learner> stored = m_store.find(chosen);
    if (stored.status == StoreStatus::Failed) {
        co_await error(kDbError);
        co_return;
    }
    if (!stored.ok())
        co_return;
    const Learner& learner = stored.value;
    m_editName->setText(learner.name);
    m_editUrl->setText(learner.url);
    m_editAccount->setText(learner.account);
    m_editPassword->setText(learner.password);
    m_editMinutes->setValue(learner.minutes);
}

QCoro::Task<> LearnerDialog::saveChangedLearner()
{
    // The list entry says which row to change, while the name field holds the name it shall have.
    // The two differ when the learner is renamed.
    const QString chosen = m_editList->currentText().trimmed();
    if (chosen.isEmpty()) {
        co_await error(kChooseLearner, m_editList);
        co_return;
    }
    const Learner learner = readFields(m_editName, m_editUrl, m_editAccount, m_editPassword, m_editMinutes);
    m_editMinutes->setValue(learner.minutes);
    const QList<QWidget*> fields { m_editName, m_editUrl, m_editAccount, m_editPassword };
    const bool refused = co_await refuseMissing(learner, kModifyMissing, fields);
    if (refused)
        co_return;
    // The store looks the learner up by the old name and writes the fields in one transaction.
    const StoreStatus status = m_store.update(chosen, learner);
    if (status == StoreStatus::Failed) {
        // An unreadable database is not a name clash; saying so would mislead.
        co_await error(kDbError);
        co_return;
    }
    if (status != StoreStatus::Ok) {
        const LogText text = renameRefused(learner.name);
        co_await error(text, m_editName);
        co_return;
    }
    co_await info(QStringLiteral(QT_TRANSLATE_NOOP("Log", "修改学员成功!")));
    co_await reloadLearners();
}

QCoro::Task<> LearnerDialog::removeChosenLearner()
{
    if (m_removeList->currentIndex() < 0) {
        co_await error(QStringLiteral(QT_TRANSLATE_NOOP("Log", "请先选择要删除的用户!")), m_removeList);
        co_return;
    }
    // Copied before the question, so what is deleted is the name the user confirmed, whatever the
    // list shows by then.
    const QString name = m_removeList->currentText();
    const LogText question = LogText::composed(QT_TRANSLATE_NOOP("Log", "确实要删除此学员 [%1] 吗？"), name);
    const bool confirmed = co_await m_shell.askYesNo(MessageIcon::Warning, question);
    if (!confirmed)
        co_return;
    // Only Failed is an error here. NotFound means the learner is already gone, which is what the
    // user asked for, so it is reported as done.
    if (m_store.remove(name) == StoreStatus::Failed) {
        co_await error(kDbError);
        co_return;
    }
    const LogText done = LogText::composed(QT_TRANSLATE_NOOP("Log", "用户:%1已成功删除!"), name);
    co_await info(done);
    co_await reloadLearners();
}
