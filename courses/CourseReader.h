#pragma once

#include <QCoro/QCoroTask>

#include "courses/CoursePage.h"

struct AppContext;
class CourseList;
class Shell;

// getallKC and getallKC2: enter the chosen special class and read its course
// table into the course list, or re-read only the progress column.
class CourseReader {
public:
    CourseReader(AppContext& ctx, Shell& shell, CourseList& list);

    // Enters the special class and reads names, progress texts and play links.
    QCoro::Task<bool> getallKC();
    // Re-reads the progress texts of the page tab 0 shows; no navigation, no wait.
    QCoro::Task<bool> getallKC2();

private:
    // False when tab 0 is not on a page that leads into the special classes.
    QCoro::Task<bool> clickSpecialClass(int waitBase);
    QCoro::Task<bool> enterAndRead();
    QCoro::Task<> readCourseTable(bool names);

    AppContext& m_ctx;
    Shell& m_shell;
    CourseList& m_list;
    CoursePage m_page;
};
