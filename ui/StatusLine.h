#pragma once

#include <QStatusBar>

class QLabel;

// StatusBar1: panel 0 the fixed "提示：", panel 1 the one current message.
// The whole bar turns red for a failure and back to the button face otherwise.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // The whole text, over the bar's whole width; elided only when it does
    // not fit there, and then carried whole as its tooltip.
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setFailed(bool failed);
    bool failed() const { return m_failed; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showText();

    QLabel* m_hint = nullptr;
    QLabel* m_message = nullptr;
    QString m_text;
    bool m_failed = false;
};
