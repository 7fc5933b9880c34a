#pragma once

#include "core/LogText.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// At start-up, after the home page load: what to tell the user when the maker
// has published a newer version; nullopt when there is none. An empty host
// means no check and no request.
QCoro::Task<std::optional<LogText>> updateNotice(QString updateHost, QString updatePath, QString dataDir);
