#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A page script's dialog, built the way the dialog sweep recognises them: the
// buttons are direct children named after the window class "Button", and the
// leave-page prompt keeps its buttons inside a container named "DirectUIHWND"
// with an empty title. The program's own dialogs use neither name, so the
// sweep never presses them.
class PageDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString ButtonClass = QStringLiteral("Button");
    static inline const QString DirectUiClass = QStringLiteral("DirectUIHWND");

    PageDialog(QWidget* owner, const QString& text);

    // A button that ends the dialog with `result`; direct child of the dialog.
    QPushButton* addButton(const QString& text, int result);
    QLineEdit* addLineEdit(const QString& value);
    // The leave-page container; buttons added after this call go inside it.
    QWidget* addDirectUi();

private:
    QWidget* m_buttonParent;
    class QHBoxLayout* m_buttonRow;
};
