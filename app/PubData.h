#pragma once

#include <QString>

// The one process-wide run state. Plain fields, read and written on the GUI
// thread only; nothing here is saved, every run starts from these values.
struct PubData {
    QString dataDir;        // data folder, with trailing '/'
    QString mainUrl;        // home page address, kept in the learner store
    QString curLearner;     // learner name of the last successful one-key login
    QString lastProgress = QStringLiteral("0");
    int studyMode = 0;      // 0 single course, 1 auto-switch 1, 2 auto-switch 2
    int courseIndex = 0;
    QString curCourseName;
    bool pageLoaded = false;
    int netSpeed = 1;       // 0..4, lengthens network waits
    int specialClassIndex = 0;
};
