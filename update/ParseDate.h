#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// "yyyy-M-d" (month and day with or without a leading zero), optionally
// followed by a time "H:mm[:ss]", whatever the user's regional settings;
// nullopt for anything else.
std::optional<QDateTime> parseDate(const QString& text);
