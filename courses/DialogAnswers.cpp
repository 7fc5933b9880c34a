/*
 * Turns command-line options into dialog answers.
 */
#include "courses/DialogAnswers.h"

#include "app/CommandLine.h"

DialogAnswers DialogAnswers::fromOptions(const CommandLine& options)
{
    DialogAnswers answers;
    answers.scripted = options.autoMode != 0 || options.headless;
    // Class 3 becomes index 2; 0 becomes 0 and 9 becomes 4.
    answers.specialClassIndex = std::clamp(options.specialClass, 1, 5) - 1;
    answers.allCourses = options.allCourses;
    answers.courses = options.courses;
    answers.netSpeed = options.netSpeed;
    return answers;
}
