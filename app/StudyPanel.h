#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The floating status panel pnl_ts over the tabs: mode, course, study seconds.
// Dragged with any mouse button; "_" reduces it to its title strip, "口" restores.
class StudyPanel : public QFrame {
    Q_OBJECT
public:
    explicit StudyPanel(QWidget* parent = nullptr);

    void setModeText(const QString& text);      // pnl_ts_stuMode
    void setCourseName(const QString& text);    // pnl_ts_curKC
    QString courseName() const;
    void setSeconds(int seconds);               // pnl_ts_thistime
    int seconds() const;
};
