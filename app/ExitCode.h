#pragma once

// The exit codes scripts rely on (README, "Running").
namespace ExitCode {
constexpr int RanOut = 0; // the study ran out of courses, or a script without --auto did its steps
constexpr int Refused = 1; // the login, a scripted step or the start of the run was refused
constexpr int BadCommand = 2; // the command line or a learners command was refused
constexpr int GaveUp = 3; // the portal stayed faulty for the give-up time
constexpr int CheckHeld = 0; // kovrel check: every step found what a run relies on
constexpr int CheckFailed = 1; // kovrel check: a step did not
} // namespace ExitCode
