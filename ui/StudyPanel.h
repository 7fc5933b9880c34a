#pragma once

#include "core/StudyDisplay.h"

#include <QFrame>

#include <optional>

class QLabel;
class QMouseEvent;
class QToolButton;

// The floating status panel pnl_ts over the tabs: mode, course, the minutes a
// course asks for, study seconds. It keeps to the foot of the page, off the
// tab titles and the page's top, unless the user has put it somewhere else.
// Dragged with any mouse button; "_" reduces it to its title strip, the
// restore icon brings it back.
class StudyPanel : public QFrame, public StudyDisplay {
    Q_OBJECT
public:
    explicit StudyPanel(QWidget* parent = nullptr);

    void setStudyShown(bool shown) override;
    void setModeText(const QString& text) override; // pnl_ts_stuMode
    void setCourseName(const QString& text) override; // pnl_ts_curKC
    QString courseName() const;
    void setSeconds(int seconds) override; // pnl_ts_thistime
    int seconds() const override;
    // The current learner's 每科学习时间; 0 or less when no learner is known.
    void setRequiredMinutes(int minutes); // pnl_ts_stutime

    // The page's area in the parent's coordinates: the panel's own place is
    // its foot; a place the user chose stays, moved only as far as it takes
    // to keep the panel inside the parent.
    void setPageArea(const QRect& area);
    // Where the user put it, from the page area's top left; nullopt: its own place.
    void setUserPlace(std::optional<QPoint> place);
    std::optional<QPoint> userPlace() const { return m_userPlace; }

signals:
    // The user dropped the panel at `place` (from the page area's top left).
    void placed(const QPoint& place);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildContent();
    void toggleReduced();
    void keepPlace();

    QLabel* m_mode = nullptr;
    QLabel* m_course = nullptr;
    QLabel* m_seconds = nullptr;
    QLabel* m_minutes = nullptr;
    QToolButton* m_button = nullptr;
    int m_secondCount = 0;
    bool m_reduced = false;
    bool m_dragging = false;
    bool m_dragged = false;
    QPoint m_grabPoint;
    QRect m_pageArea;
    std::optional<QPoint> m_userPlace;
};
