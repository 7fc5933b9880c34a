#pragma once

#include "store/LearnerStore.h"

#include <QTemporaryDir>

#include <memory>

// A fresh data folder for one test with a learner database in it, built with
// the quick key derivation; it goes with the object (KOVREL_KEEP_TEST_DATA keeps it).
class TempStore {
public:
    static inline const QString kPassword = QStringLiteral("test-db-password");
    static inline const QString kHomePage = QStringLiteral("http://portal.test/portal/index.action");

    explicit TempStore(const QString& homePage = kHomePage, const QString& password = kPassword);

    bool isValid() const { return m_store != nullptr; }
    QString dataDir() const; // with a trailing '/'
    QString path() const; // the database file
    LearnerStore& store() { return *m_store; }

    // A learner row with an account and an address of its own.
    static Learner learner(const QString& name, const QString& password = QStringLiteral("pw"));

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LearnerStore> m_store;
};
