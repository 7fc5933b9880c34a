#pragma once

#include "core/StudyDisplay.h"

#include <QFrame>

class QLabel;
class QMouseEvent;
class QToolButton;

// The floating status panel pnl_ts over the tabs: mode, course, study seconds.
// Dragged with any mouse button; "_" reduces it to its title strip, "口" restores.
class StudyPanel : public QFrame, public StudyDisplay {
    Q_OBJECT
public:
    explicit StudyPanel(QWidget* parent = nullptr);

    void setStudyShown(bool shown) override;
    void setModeText(const QString& text) override;      // pnl_ts_stuMode
    void setCourseName(const QString& text) override;    // pnl_ts_curKC
    QString courseName() const;
    void setSeconds(int seconds) override;               // pnl_ts_thistime
    int seconds() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildContent();
    void toggleReduced();

    QLabel* m_mode = nullptr;
    QLabel* m_course = nullptr;
    QLabel* m_seconds = nullptr;
    QToolButton* m_button = nullptr;
    int m_secondCount = 0;
    bool m_dragging = false;
    QPoint m_grabPoint;
};
