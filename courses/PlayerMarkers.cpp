#include "courses/PlayerMarkers.h"

namespace PlayerMarkers {

bool frameShowsPlayer(const QString& html)
{
    return (html.contains(QStringLiteral("教师简介")) && html.contains(QStringLiteral("课程简介")))
        || html.contains(QStringLiteral("id=myFlash"))
        // Chromium serialises every attribute value in quotes, where IE left simple ones bare.
        || html.contains(QStringLiteral("id=\"myFlash\""));
}

bool pageShowsPlayer(const QString& source)
{
    return source.contains(QStringLiteral("是否退出正在观看的课件"));
}

} // namespace PlayerMarkers
