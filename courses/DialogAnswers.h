#pragma once

#include <QList>

#include <optional>

// Answers for the auto-switch dialogs when nobody is there to click them
// (a scripted --auto run, a headless run, a test).
struct DialogAnswers {
    bool scripted = false;
    int specialClassIndex = 0; // 0-based, as TselNo_frm's list position
    bool allCourses = true;
    QList<int> courses; // 1-based course numbers when not all
    std::optional<int> netSpeed; // unset: keep the current choice
};
