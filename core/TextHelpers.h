#pragma once

#include <QString>

#include <optional>

// Between two markers, exact and case-sensitive; empty when the end marker
// does not follow the start marker, or the start marker is missing.
QString textBetween(const QString& text, const QString& start, const QString& end);

// The whole number written before the first "分" (leading blanks and a sign
// allowed, nothing after the digits), else 0.
int parseMinutes(const QString& text);

// A tab caption: titles of 16 characters or more become their first 16 + "...".
QString tabCaption(const QString& title);

// A name as a window or chart shows it: at most `max` characters, the rest
// cut and marked with "…" (a portal's name can run to many thousands, which
// a legend or a table column would lay out at great cost). Stored whole elsewhere.
QString shownName(const QString& name, int max = 120);

// Leading and trailing characters of code 32 or below removed; NBSP stays.
QString trimControl(const QString& text);

// A progress text's number: "45%" gives 45, "100 %" 100; nullopt without one.
std::optional<int> progressPercent(const QString& text);
