#pragma once

// Process-wide set-up of the web engine, done before the application object
// exists (the engine reads its switches once).
namespace EngineSetup {
// A player in a background tab or a window in the tray must keep its timers:
// Chromium would slow a hidden page's timers to one a second, and after five
// minutes to one a minute, and the portal would stop crediting.
void keepHiddenPagesRunning();
} // namespace EngineSetup
