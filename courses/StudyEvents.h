#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CourseList;

// A course row as a look at the course list read it.
struct CourseReading {
    QString name;
    QString progress;
    bool current = false; // the course the run studies
};

// The moments of a study run that those who keep its record (the history)
// want to hear of; the modes and the cycle tell, nobody answers.
class StudyEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The ticked courses of a special class as the list holds them, the one at `currentIndex` current.
    static QList<CourseReading> classReadings(const CourseList& list, int currentIndex);

signals:
    // The rows a study tick read, in list order.
    void coursesRead(const QList<CourseReading>& rows);
    // A course whose progress stood still was closed and opened again.
    void courseReopened(const QString& name);
    // The run moved on from one course to another.
    void courseSwitched(const QString& from, const QString& to);
    // A tick could not read its courses or open one; `address` is what tab 0 showed.
    void tickFaulted(const QString& address);
    // The player's own question was answered with the button that says `text`.
    void questionAnswered(const QString& text);
};
