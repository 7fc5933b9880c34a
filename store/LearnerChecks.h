#pragma once

#include <QString>

// PLACEHOLDER until the shared checks land from the store branch.
namespace LearnerChecks {
constexpr int kMinMinutes = 10;
constexpr int kMaxMinutes = 10000;
constexpr int kDefaultMinutes = 600;
int clampMinutes(const QString& text);
}
struct Learner;
namespace LearnerChecks {
QString trim(const QString& text);
enum class Missing { None = -1, Name = 0, Url = 1, Account = 2 };
Missing firstMissing(const Learner& learner);
}
