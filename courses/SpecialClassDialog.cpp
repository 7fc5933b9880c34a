/*
 * Asks which special class to study and keeps the answer in the session as a zero-based index, so
 * the entry "3" is stored as 2. A user's pick is written the moment it is made, through
 * chooseClass(), and a scripted answer takes the same path without showing the dialog. ask()
 * reports no result: its caller reads the session afterwards.
 */
#include "courses/SpecialClassDialog.h"

#include "courses/DialogAnswers.h"
#include "courses/StudySession.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* redLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

} // namespace

SpecialClassDialog::SpecialClassDialog(StudySession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(session)
    , m_combo(new QComboBox)
{
    setObjectName(QStringLiteral("TselNo_frm"));
    setWindowTitle(tr("专题班对话框"));
    setFixedSize(318, 184);

    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->addItems({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("5") });
    // activated fires for a user's pick only, not for setCurrentIndex(), so code that sets the box
    // must call chooseClass() itself.
    connect(m_combo, &QComboBox::activated, this, &SpecialClassDialog::chooseClass);

    auto* choice = new QHBoxLayout;
    choice->addWidget(redLabel(tr("学习第：")));
    choice->addWidget(m_combo);
    choice->addWidget(redLabel(tr("个专题班内容")));
    choice->addStretch();
    auto* group = new QGroupBox;
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(choice);
    // QT_TR_NOOP marks the texts for translation here, because tr(line) sees only a variable.
    for (const char* line : { QT_TR_NOOP("请选择你要学习的专题班之后，"),
             QT_TR_NOOP("点下面的确定，有点慢，请耐心"), QT_TR_NOOP("等待。") })
        groupLayout->addWidget(new QLabel(tr(line)));

    auto* ok = new QPushButton(tr("确定"));
    ok->setObjectName(QStringLiteral("Button1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void SpecialClassDialog::chooseClass(int index)
{
    m_session.specialClassIndex = index;
}

QCoro::Task<> SpecialClassDialog::ask(DialogAnswers answers)
{
    if (answers.scripted) {
        m_combo->setCurrentIndex(answers.specialClassIndex);
        chooseClass(answers.specialClassIndex);
        co_return;
    }
    // open() returns at once; the coroutine resumes when the dialog finishes, whichever way it was
    // closed.
    open();
    co_await qCoro(this, &QDialog::finished);
}
