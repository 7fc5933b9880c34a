#pragma once

#include "store/LearnerStore.h"

#include <optional>

// The checks that the learner dialog and `kovrel learners add` share.
namespace LearnerChecks {

enum class LearnerField { Name, Url, Account, Password };

constexpr int kMinMinutes = 10;
constexpr int kMaxMinutes = 10000;
constexpr int kDefaultMinutes = 600;

// Name, address, account and password trimmed of surrounding blanks; the
// minutes clamped as clampMinutes does.
Learner trimmedDraft(const QString& name, const QString& url, const QString& account, const QString& password,
    const QString& minutes);

// The first required field left empty, in the order name, address, account
// (the password may be empty).
std::optional<LearnerField> firstMissing(const Learner& learner);

// The first field that holds a control character (a line break, an escape,
// a bell ...) or an invisible format character (a direction override, a
// zero-width space, a byte-order mark): such a name prints as two lines,
// drives the terminal or reads as another, and cannot be named again to
// remove it. One rule for every field.
std::optional<LearnerField> firstWithControl(const Learner& learner);

// An http or https address with a host, as the login reads it (without a
// scheme it is http): the login page is loaded from it, and nothing else
// (a local file, a script) may be.
bool isWebAddress(const QString& url);

// The first field longer than its column holds (name 50, address 254,
// account 50, password 50 characters).
std::optional<LearnerField> firstTooLong(const Learner& learner);

// Whole minutes pulled into 10..10000; text that is not a whole number counts as 10.
int clampMinutes(const QString& text);

} // namespace LearnerChecks
