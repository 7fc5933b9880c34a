/*
 * Waits for a page load by polling the shared pageLoaded flag, counting 100 ms steps rather than
 * measuring elapsed time.
 */
#include "portal/PageLoadWait.h"

#include "app/Clock.h"
#include "app/PubData.h"

namespace {
constexpr int kStepMs = 100;
}

QCoro::Task<bool> PageLoadWait::untilLoaded(AppContext ctx, int boundMs)
{
    for (int waited = 0; !ctx.pub.pageLoaded; waited += kStepMs) {
        if (waited >= boundMs)
            co_return false;
        co_await ctx.clock.delay(kStepMs);
    }
    co_return true;
}
