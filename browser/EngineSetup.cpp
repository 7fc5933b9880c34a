#include "browser/EngineSetup.h"

#include <QByteArray>
#include <QList>

namespace EngineSetup {

void keepHiddenPagesRunning()
{
    static const QList<QByteArray> switches = {
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
    };
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& s : switches) {
        if (!flags.split(' ').contains(s))
            flags += (flags.isEmpty() ? "" : " ") + s;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace EngineSetup
