#pragma once

#include "store/LearnerStore.h"

#include <QString>
#include <QStringList>

// The per-user data folder with the learner database and the help page.
class DataFolder {
public:
    // DIR of --data-dir, else the XDG data home + "pelmar/kovrel_201501/";
    // absolute and with a trailing '/'.
    static QString path(const QString& option);

    static QString storePath(const QString& dataDir);   // dataDir + "dbase.fgb"
    static QString helpPath(const QString& dataDir);    // dataDir + "教程.html"

    // Creates the missing folders of dataDir (0700). Failures are not reported
    // here: they show up as the failed file writes.
    static void create(const QString& dataDir);

    // Creates the missing folders, then dbase.fgb and the help page when
    // missing; an existing file is never touched. Returns the message of each
    // failed write: start-up goes on after a failure.
    static QStringList prepare(const QString& dataDir, const QString& storePassword, const QString& mainUrl,
                               LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);
};
