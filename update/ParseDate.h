#pragma once

#include <QDateTime>
#include <QString>

#include <stdexcept>

class DateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "yyyy-M-d" (month and day with or without a leading zero), optionally
// followed by a time "H:mm[:ss]", whatever the user's regional settings.
// Throws DateError for anything else.
QDateTime parseDate(const QString& text);
