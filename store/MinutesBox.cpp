/*
 * Text becomes a number through LearnerChecks::clampMinutes in minutes(), fixup() and
 * valueFromText(), so a value read in the middle of typing matches the one the box settles on.
 */
#include "store/MinutesBox.h"

#include "store/LearnerChecks.h"

MinutesBox::MinutesBox(QWidget* parent)
    : QSpinBox(parent)
{
    setRange(LearnerChecks::kMinMinutes, LearnerChecks::kMaxMinutes);
    setValue(LearnerChecks::kDefaultMinutes);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

int MinutesBox::minutes() const
{
    return LearnerChecks::clampMinutes(cleanText());
}

QValidator::State MinutesBox::validate(QString& input, int&) const
{
    // Out-of-range numbers and stray text are let through and fixed on leaving.
    bool ok = false;
    const int value = input.trimmed().toInt(&ok);
    // Never Invalid, which would make the box refuse the keystroke: a 5 typed on the way to 50 is
    // Intermediate and stays.
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void MinutesBox::fixup(QString& input) const
{
    input = QString::number(LearnerChecks::clampMinutes(input));
}

int MinutesBox::valueFromText(const QString& text) const
{
    return LearnerChecks::clampMinutes(text);
}
