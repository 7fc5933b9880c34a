#pragma once

#include <QFrame>

class QKeySequence;
class QLineEdit;
class QPushButton;

// The address row pnl4: "地址栏：", the address bar lbledit_url and the buttons
// "转到", "设为软件主页" and "最小化到托盘" kept to the right edge.
class AddressRow : public QFrame {
    Q_OBJECT
public:
    explicit AddressRow(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void focusAddress(); // Ctrl+L, as in a desktop browser

signals:
    void goRequested(); // Enter in the address bar or "转到"
    void setHomeRequested();
    void minimiseRequested();
    void analysisToggleRequested(); // Ctrl+Alt+F in the address bar

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(
        const QString& name, const QString& caption, const QString& hint, const QKeySequence& key);

    QLineEdit* m_edit = nullptr;
};
