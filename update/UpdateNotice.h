#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class Shell;

// At start-up, after the home page load: tells the user once when the maker
// has published a newer version. True when it did, so that the window can
// leave the hint on its maker's-page button. An empty host means no check
// and no request.
QCoro::Task<bool> showUpdateNotice(Shell& shell, QString updateHost, QString updatePath, QString dataDir);
