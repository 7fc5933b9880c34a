#pragma once

#include <QString>

// Where the per-user data folder is and what its files are called.
class DataFolder {
public:
    // DIR of --data-dir, else the XDG data home + "pelmar/kovrel_201501/";
    // absolute and with a trailing '/'.
    static QString path(const QString& option);

    static QString storePath(const QString& dataDir); // dataDir + "dbase.fgb"
    static QString helpPath(const QString& dataDir); // dataDir + "教程.html"

    // Creates the missing folders of dataDir (0700). Failures are not reported
    // here: they show up as the failed file writes.
    static void create(const QString& dataDir);
};
