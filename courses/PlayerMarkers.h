#pragma once

#include <QString>

// How the portal's course player is recognised in tab 1.
namespace PlayerMarkers {

// Body markup of the player's first frame: teacher and course introduction, or the flash object.
bool frameShowsPlayer(const QString& frameBodyHtml);
// Markup of tab 1's own document: the player's leave prompt.
bool pageShowsPlayer(const QString& pageSource);

} // namespace PlayerMarkers
