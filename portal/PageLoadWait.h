#pragma once

#include <QCoro/QCoroTask>

#include "app/AppContext.h"

namespace PageLoadWait {

// Nominal bound of a page wait: a portal that has not answered by then is
// treated as a network failure instead of holding the operation forever.
constexpr int kBoundMs = 60000;

// Waits in short clock steps until PubData::pageLoaded is set (a finished load
// of the active tab, or the login panel's close button) or the bound passes.
// True when the flag was seen set.
QCoro::Task<bool> untilLoaded(AppContext ctx, int boundMs = kBoundMs);

} // namespace PageLoadWait
