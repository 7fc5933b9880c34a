#include "browser/PageDialogs.h"

#include "browser/PageDialog.h"
#include "browser/WebPage.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The owner may close while the nested loop runs (the program ends), taking
// its child dialog with it: the result is then "refused".
int runDialog(const WebPage& page, const QPointer<PageDialog>& dialog)
{
    QObject::connect(&page, &WebPage::dialogsDismissed, dialog.data(), &QDialog::reject);
    const int result = dialog->exec();
    return dialog ? result : QDialog::Rejected;
}

} // namespace

namespace PageDialogs {

void alert(const WebPage& page, QWidget* owner, const QString& text)
{
    QPointer<PageDialog> dialog = new PageDialog(owner, text);
    dialog->addButton(QStringLiteral("确定"), QDialog::Accepted)->setDefault(true);
    runDialog(page, dialog);
    delete dialog;
}

bool confirm(const WebPage& page, QWidget* owner, const QString& text)
{
    QPointer<PageDialog> dialog = new PageDialog(owner, text);
    dialog->addButton(QStringLiteral("确定"), QDialog::Accepted)->setDefault(true);
    dialog->addButton(QStringLiteral("取消"), QDialog::Rejected);
    const bool accepted = runDialog(page, dialog) == QDialog::Accepted;
    delete dialog;
    return accepted;
}

bool prompt(
    const WebPage& page, QWidget* owner, const QString& text, const QString& defaultValue, QString* result)
{
    QPointer<PageDialog> dialog = new PageDialog(owner, text);
    QLineEdit* edit = dialog->addLineEdit(defaultValue);
    dialog->addButton(QStringLiteral("确定"), QDialog::Accepted)->setDefault(true);
    dialog->addButton(QStringLiteral("取消"), QDialog::Rejected);
    const bool accepted = runDialog(page, dialog) == QDialog::Accepted;
    if (accepted && result)
        *result = edit->text();
    delete dialog;
    return accepted;
}

bool leavePage(const WebPage& page, QWidget* owner)
{
    QPointer<PageDialog> dialog
        = new PageDialog(owner, QStringLiteral("是否要离开此页？\n你所做的更改可能不会保存。"));
    dialog->setWindowTitle(QStringLiteral("离开此页"));
    dialog->addDirectUi();
    dialog->addButton(QStringLiteral("离开此页(&L)"), QDialog::Accepted);
    dialog->addButton(QStringLiteral("留在此页(&S)"), QDialog::Rejected)->setDefault(true);
    const bool leave = runDialog(page, dialog) == QDialog::Accepted;
    delete dialog;
    return leave;
}

} // namespace PageDialogs
