#pragma once

class Clock;
class LearnerStore;
struct PubData;
struct Settings;
struct CommandLine;

// The run's shared services, created once at start-up and passed by reference
// (test seams: a test builds exactly the context it needs).
struct AppContext {
    const Settings& settings;
    PubData& pub;
    const Clock& clock;
    LearnerStore& store;
    const CommandLine& options;
};
