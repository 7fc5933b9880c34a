#pragma once

#include <QString>
#include <QtGlobal>

enum class StudyMode {
    SingleCourse, // no automation: the user studies one course by hand
    UnfinishedCourses, // auto-switch 1: the first row of the unfinished courses
    SpecialClass, // auto-switch 2: the ticked courses of one special class
};

// The run state of one learner's study: which mode runs, which course is
// studied and what its progress read at the last look. The course automation
// owns it; its parts write it, everything else reads it through the automation.
// Nothing of it is saved.
struct StudySession {
    StudyMode mode = StudyMode::SingleCourse;
    int courseIndex = 0; // special class: the course list row being studied
    QString courseName;
    QString lastProgress = QStringLiteral("0");
    // Clock time (nominal ms) of the look that last found lastProgress new:
    // a text that stands still counts as a stall only after a while.
    qint64 progressSeenAt = 0;
    // Clock time the current course's player was last opened and started: a
    // tick notes the text from its own start, which may be a minute earlier.
    qint64 playerStartedAt = 0;
    // The learner's 每科学习时间; 0 when unknown (nobody was logged in by kovrel).
    int minutesPerCourse = 0;
    int specialClassIndex = 0; // 0-based choice of the special-class dialog
    // Where the running mode reads its courses: fixed when the mode starts (and
    // when a re-login re-enters the class), never taken from whatever tab 0 shows.
    QString courseListAddress;

    // A course (re)opened or first looked at: its progress as seen at `at`.
    void restartProgress(const QString& progress, qint64 at)
    {
        lastProgress = progress;
        progressSeenAt = at;
    }
    // A later look: only a changed text moves the time it was last seen new.
    // A text read from an older page (a tick's list, loaded before a look
    // during its minute saw a newer one) changes nothing.
    void noteProgress(const QString& progress, qint64 at)
    {
        if (progress != lastProgress && at >= progressSeenAt)
            restartProgress(progress, at);
    }
};
