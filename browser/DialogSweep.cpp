#include "browser/DialogSweep.h"

#include "browser/PageDialog.h"
#include "core/Clock.h"
#include "core/Guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int SweepIntervalMs = 1500;
const QString OwnMessageName = QStringLiteral("kovrelMessage");

// Rules 1 to 5: whole text, any letter case, among the direct child buttons.
const QStringList DirectTitles = { QStringLiteral("确定"), QStringLiteral("是(&Y)"), QStringLiteral("ok"),
    QStringLiteral("ok(&Y)"), QStringLiteral("重试(&R)") };
const QString LeavePageTitle = QStringLiteral("离开此页(&L)");

QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QAbstractButton* directButton(QWidget* window, const QString& title)
{
    const auto buttons = window->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* button : buttons) {
        if (sameText(button->objectName(), PageDialog::ButtonClass) && sameText(button->text(), title))
            return button;
    }
    return nullptr;
}

QWidget* directUiChild(QWidget* window)
{
    const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (sameText(child->objectName(), PageDialog::DirectUiClass) && child->windowTitle().isEmpty())
            return child;
    }
    return nullptr;
}

void press(QAbstractButton* button)
{
    if (button)
        button->click();
}

} // namespace

DialogSweep::DialogSweep(QWidget* mainWindow, const Clock& clock)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("QDTimer"));
    m_timer->setInterval(clock.scaled(SweepIntervalMs));
    connect(m_timer, &QTimer::timeout, this, [this] {
        Guard::run(
            QStringLiteral("QDTimerTimer"), [this] { sweep(); }, this);
    });
    m_timer->start();
}

void DialogSweep::sweep()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget>& window : windows) {
        // A hidden dialog has had its answer already; the rules still run on
        // one that a lower rule closed in this sweep.
        if (!window || !window->isVisible())
            continue;
        for (int rule = 1; rule <= 6; ++rule)
            applyRule(window, rule);
    }
}

bool DialogSweep::ownedByMain(const QPointer<QWidget>& window) const
{
    return window && m_main && window != m_main && window->isWindow() && window->parentWidget() == m_main
        && window->objectName() != OwnMessageName;
}

void DialogSweep::applyRule(const QPointer<QWidget>& window, int rule)
{
    if (!ownedByMain(window))
        return;
    if (rule <= 5) {
        press(directButton(window, DirectTitles.at(rule - 1)));
        return;
    }
    if (QWidget* container = directUiChild(window))
        press(findDescendantButton(container, PageDialog::ButtonClass, LeavePageTitle));
}

QAbstractButton* DialogSweep::findDescendantButton(
    QWidget* parent, const QString& className, const QString& title)
{
    const QString wantedClass = asciiUpper(className);
    const QString wantedTitle = asciiUpper(title);
    const auto descendants = parent->findChildren<QWidget*>();
    for (QWidget* w : descendants) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        const QString text = button ? button->text() : w->windowTitle();
        if (asciiUpper(w->objectName()).contains(wantedClass) && asciiUpper(text).contains(wantedTitle))
            return button;
    }
    return nullptr;
}
