/*
 * Copies a course list's ticked rows into readings; if the current row is not ticked, no reading
 * is marked current.
 */
#include "courses/StudyEvents.h"

#include "courses/CourseList.h"

QList<CourseReading> StudyEvents::classReadings(const CourseList& list, int currentIndex)
{
    QList<CourseReading> rows;
    for (int i = 0; i < list.count(); ++i) {
        if (list.isTicked(i))
            rows.append({ list.gridCell(i, 0), list.gridCell(i, 1).trimmed(), i == currentIndex });
    }
    return rows;
}
