#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// At start-up, after the home page load: what to tell the user when the maker
// has published a newer version; nullopt when there is none. An empty host
// means no check and no request.
QCoro::Task<std::optional<QString>> updateNotice(QString updateHost, QString updatePath, QString dataDir);
