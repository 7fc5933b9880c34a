#pragma once

#include "browser/Workspace.h"
#include "courses/CoursePage.h"

#include <QCoro/QCoroTask>

#include <optional>

class CourseList;
struct StudySession;

// The course table of a special class into the course list: entered and read
// whole when auto-switch 2 starts, its progress column read again every tick.
class ClassCourseReader {
public:
    ClassCourseReader(Workspace workspace, const StudySession& session, CourseList& list);

    // Enters the chosen special class and reads names, progress texts and play links.
    QCoro::Task<bool> readClassCourseList();
    // Re-reads the progress texts of the page tab 0 shows; no navigation, no wait.
    QCoro::Task<bool> rereadProgress();
    // After a readClassCourseList that found no link for the chosen class: how
    // many classes the page did list. nullopt when the class was there.
    std::optional<int> classesListedWithoutChoice() const { return m_classesListed; }

private:
    // False when tab 0 is not on a page that leads into the special classes.
    QCoro::Task<bool> clickSpecialClass(int waitBase);
    QCoro::Task<bool> enterAndRead();
    QCoro::Task<> readCourseTable(bool names);

    Workspace m_ws;
    const StudySession& m_session;
    CourseList& m_list;
    CoursePage m_page;
    std::optional<int> m_classesListed;
};
