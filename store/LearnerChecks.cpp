/*
 * Tidies the text entered for a learner and tests it, without keeping any state. trimmedDraft
 * builds the Learner that the field tests take; each of these answers the first offending field in
 * the order name, address, account, password, or nullopt when none offends.
 */
#include "store/LearnerChecks.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace LearnerChecks {

Learner trimmedDraft(const QString& name, const QString& url, const QString& account, const QString& password,
    const QString& minutes)
{
    Learner l;
    l.name = name.trimmed();
    l.url = url.trimmed();
    l.account = account.trimmed();
    l.password = password.trimmed();
    // Minutes are never refused, only brought into range, so no field test covers them.
    l.minutes = clampMinutes(minutes);
    return l;
}

// Trims again, so blanks alone count as missing in a learner not built by trimmedDraft. An empty
// password is accepted.
std::optional<LearnerField> firstMissing(const Learner& learner)
{
    if (learner.name.trimmed().isEmpty())
        return LearnerField::Name;
    if (learner.url.trimmed().isEmpty())
        return LearnerField::Url;
    if (learner.account.trimmed().isEmpty())
        return LearnerField::Account;
    return std::nullopt;
}

std::optional<LearnerField> firstWithControl(const Learner& learner)
{
    const auto control = [](const QString& text) {
        // Format characters too: direction overrides turn a list's text
        // around, invisible ones make two names look alike.
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            const QChar::Category category = c.category();
            return category == QChar::Other_Control || category == QChar::Other_Format
                || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        });
    };
    if (control(learner.name))
        return LearnerField::Name;
    if (control(learner.url))
        return LearnerField::Url;
    if (control(learner.account))
        return LearnerField::Account;
    if (control(learner.password))
        return LearnerField::Password;
    return std::nullopt;
}

bool isWebAddress(const QString& url)
{
    // As the login opens it: "portal.example/login" is an http address too.
    const QUrl parsed = QUrl::fromUserInput(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}

std::optional<LearnerField> firstTooLong(const Learner& learner)
{
    // Column sizes count characters, not UTF-16 units.
    const auto longer = [](const QString& text, int max) { return text.toUcs4().size() > max; };
    // Fifty emoji take 100 UTF-16 units but count as 50 and pass; a fifty-first is too long.
    if (longer(learner.name, 50))
        return LearnerField::Name;
    if (longer(learner.url, 254))
        return LearnerField::Url;
    if (longer(learner.account, 50))
        return LearnerField::Account;
    if (longer(learner.password, 50))
        return LearnerField::Password;
    return std::nullopt;
}

// Text that is no whole number, such as "" or "12.5", gives the minimum.
int clampMinutes(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return kMinMinutes;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    // Digits too many for any integer are still a whole number: the nearer limit by sign.
    if (!ok)
        return t.startsWith(QLatin1Char('-')) ? kMinMinutes : kMaxMinutes;
    // Clamped before narrowing: 4294967297 cast straight to a 32-bit int would become 1.
    return int(std::clamp<qlonglong>(value, kMinMinutes, kMaxMinutes));
}

} // namespace LearnerChecks
