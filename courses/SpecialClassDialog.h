#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include "courses/DialogAnswers.h"

class QComboBox;
struct StudySession;

// TselNo_frm: which of the learner's special classes auto-switch 2 studies.
// Created once, so it reopens with the previous choice.
class SpecialClassDialog : public QDialog {
    Q_OBJECT
public:
    SpecialClassDialog(StudySession& session, QWidget* parent = nullptr);

    // Shows the dialog (open(), awaited) or takes the scripted answer at once.
    QCoro::Task<> ask(DialogAnswers answers);

private:
    void chooseClass(int index);

    StudySession& m_session;
    QComboBox* m_combo;
};
