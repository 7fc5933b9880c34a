#pragma once

#include <QString>

// The floating study panel as the course automation drives it: shown while a
// course player is open, with the study mode, the course and the seconds studied.
class StudyDisplay {
public:
    virtual ~StudyDisplay() = default;

    virtual void setStudyShown(bool shown) = 0;
    virtual void setModeText(const QString& text) = 0;
    virtual void setCourseName(const QString& text) = 0;
    // The study timer: it counts as the panel shows it, one per monitor tick.
    virtual int seconds() const = 0;
    virtual void setSeconds(int seconds) = 0;
};
