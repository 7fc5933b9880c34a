#pragma once

// How update calls fail: the check is a courtesy, so every failure (no answer,
// an error status, a date that does not parse) is a false or a nullopt and a
// log line; nothing is thrown and no failure is shown.

#include <QCoro/QCoroTask>
#include <QString>

// The maker's update page: an INI text whose key "更新日期" in section
// "kovrel.exe" holds the publication date of the latest version.
namespace UpdateCheck {

inline const QString BuildDate = QStringLiteral("2016-7-18");
inline const QString DefaultDate = QStringLiteral("1900-1-1");
constexpr int ReadTimeoutMs = 30000; // the whole transfer, not the idle time
constexpr qint64 MaxPageBytes = 64 * 1024; // an INI page is a few lines

// "http://" + host + path; empty when there is no host (no check wanted).
QString pageUrl(const QString& host, const QString& path);

} // namespace UpdateCheck

// GET `address` with the update page's request headers, the body written to
// `fileName` (0600, created or emptied first) as it arrives. The transfer
// must end within `timeLimitMs` and stay within MaxPageBytes. False on any
// failure, including an error status; the file may then be empty or incomplete.
QCoro::Task<bool> downloadToFile(
    QString address, QString fileName, int timeLimitMs = UpdateCheck::ReadTimeoutMs);

// Fetches the update page into dataDir + "update.ini" and compares its date
// with the build date: true when a later version is published. A published
// value that is not a date gives false and a log line.
QCoro::Task<bool> checkForUpdate(QString address, QString dataDir);
