/*
 * Creates a learner database in a temporary folder, then opens it with the same password and key
 * strength. If the folder or the creation fails, the store stays null; store() dereferences it
 * unchecked, so tests ask isValid() first.
 */
#include "support/TempStore.h"

TempStore::TempStore(const QString& homePage, const QString& password)
{
    m_dir.setAutoRemove(!qEnvironmentVariableIsSet("KOVREL_KEEP_TEST_DATA"));
    if (!m_dir.isValid())
        return;
    if (!LearnerStore::createIfMissing(path(), password, homePage, LearnerStore::KdfStrength::Minimum))
        return;
    m_store = std::make_unique<LearnerStore>(path(), password, LearnerStore::KdfStrength::Minimum);
}

QString TempStore::dataDir() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempStore::path() const
{
    return dataDir() + QStringLiteral("dbase.fgb");
}

Learner TempStore::learner(const QString& name, const QString& password)
{
    Learner l;
    l.name = name;
    l.url = QStringLiteral("http://portal.test/portal/login.action");
    l.account = name + QStringLiteral("-acc");
    l.password = password;
    l.minutes = 600;
    return l;
}
