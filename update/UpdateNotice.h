#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class Shell;

// At start-up, after the home page load: tells the user once when the maker
// has published a newer version, and leaves the hint on `Btn_myhome`.
// An empty host means no check and no request.
QCoro::Task<> UpdateNotice(Shell& shell, QString updateHost, QString updatePath, QString dataDir);
