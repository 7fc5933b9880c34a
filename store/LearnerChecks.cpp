#include "store/LearnerChecks.h"

int LearnerChecks::clampMinutes(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return kMinMinutes;
    return n < kMinMinutes ? kMinMinutes : n > kMaxMinutes ? kMaxMinutes : int(n);
}
#include "store/LearnerStore.h"
QString LearnerChecks::trim(const QString& text) { return text.trimmed(); }
LearnerChecks::Missing LearnerChecks::firstMissing(const Learner& l)
{
    if (l.name.isEmpty()) return Missing::Name;
    if (l.url.isEmpty()) return Missing::Url;
    if (l.account.isEmpty()) return Missing::Account;
    return Missing::None;
}
