#pragma once

#include <QStatusBar>

class QLabel;

// StatusBar1: panel 0 the fixed "提示：", panel 1 the one current message.
// The whole bar turns red for a failure and back to the button face otherwise.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setFailed(bool failed);
    bool failed() const { return m_failed; }

private:
    QLabel* m_hint = nullptr;
    QLabel* m_message = nullptr;
    bool m_failed = false;
};
