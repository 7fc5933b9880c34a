#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include "courses/DialogAnswers.h"

class CourseList;
class QListWidget;
class QTableWidget;

// Tfrm_cdfk: the user ticks the courses of the special class that auto-switch 2
// studies. Its three lists show the CourseList: CheckListBox1 (names with
// ticks), and the hidden CheckListBox2 (link numbers) and StringGrid1
// (names and progress).
class CourseSelectDialog : public QDialog {
    Q_OBJECT
public:
    CourseSelectDialog(CourseList& list, QWidget* parent = nullptr);

    // Shows the dialog (open(), awaited) or answers from the script. True when
    // the user confirmed a choice.
    QCoro::Task<bool> ask(DialogAnswers answers);

private:
    // Accepts when a course is ticked, else reminds the user to tick one.
    void confirm();
    void showNames();
    void showGrid();
    void takeTick(int row);

    CourseList& m_list;
    QListWidget* m_names;
    QListWidget* m_links;
    QTableWidget* m_grid;
    bool m_showing = false;
};
