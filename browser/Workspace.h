#pragma once

class Clock;
class NetworkWait;
class PageBridge;
class Shell;
class TabHost;

// What the automation of one window works with: its tabs and the bridge into
// their pages, its status line and message boxes, the clock, and the waits
// paced by the learner's network speed. Built once per window by the
// application; every part holds it by value (it holds only references).
struct Workspace {
    TabHost& tabs;
    PageBridge& page;
    Shell& shell;
    const Clock& clock;
    NetworkWait& waits;
};
