#include "browser/PageDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace PageDialogs {

void alert(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("来自网页的消息"), text, QMessageBox::Ok, owner);
    box.exec();
}

bool confirm(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("来自网页的消息"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, owner);
    return box.exec() == QMessageBox::Ok;
}

bool prompt(QWidget* owner, const QString& text, const QString& defaultValue, QString* result)
{
    bool ok = false;
    const QString value = QInputDialog::getText(owner, QStringLiteral("来自网页的消息"), text,
                                                QLineEdit::Normal, defaultValue, &ok);
    if (ok && result)
        *result = value;
    return ok;
}

bool leavePage(QWidget* owner)
{
    return confirm(owner, QStringLiteral("是否要离开此页？"));
}

} // namespace PageDialogs
