#pragma once

#include <QtGlobal>

// CPU time and context switches of this process (all its threads), and the
// CPU time of one other process (a renderer), read from /proc.
struct ProcessUsage {
    double cpuSeconds = 0;
    qint64 voluntarySwitches = 0;
    qint64 involuntarySwitches = 0;
    double otherCpuSeconds = 0;

    static ProcessUsage now(qint64 otherPid);
};
