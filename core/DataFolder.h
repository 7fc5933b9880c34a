#pragma once

#include "core/Result.h"

#include <QString>

// Where the per-user data folder is and what its files are called.
class DataFolder {
public:
    // DIR of --data-dir, else the XDG data home + "pelmar/kovrel_201501/";
    // absolute and with a trailing '/'.
    static QString path(const QString& option);

    static QString storePath(const QString& dataDir); // dataDir + "dbase.fgb"
    static QString helpPath(const QString& dataDir); // dataDir + "教程.html"
    // The browser storage (cookies, cache) of a learner studying in a window
    // of its own: named by the learner's number in the store, never by its
    // name, so that no name can lead outside the data folder. Trailing '/'.
    static QString learnerProfilePath(const QString& dataDir, int learnerId);

    // Creates the missing folders of dataDir (0700). Fails when the folder is
    // not there and writable afterwards, naming the folder: the files' own
    // errors would only say that the path does not exist.
    static Result<void> create(const QString& dataDir);
};
