#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// One learner: a row of table xy. The password is plaintext only in memory.
struct Learner {
    int id = 0;           // 编号, assigned by the store
    QString name;         // 学员姓名, unique
    QString url;          // 学习网址
    QString account;      // 学员帐号
    QString password;     // 学员密码
    int minutes = 600;    // 每科学习时间
};

enum class StoreStatus {
    Ok,
    NotFound,     // no row with that name
    Duplicate,    // the unique name index refused the write
    Failed,       // the file could not be opened or a statement failed (logged)
};

// The learner database dbase.fgb (SQLite): tables xy and sysset plus meta.
// One connection, opened at the first access; a failed open is retried at
// the next access. Every value is bound as a parameter.
class LearnerStore {
public:
    enum class KdfStrength { Interactive, Minimum };   // Minimum: tests only

    LearnerStore(QString path, QString password, KdfStrength kdf = KdfStrength::Interactive);
    ~LearnerStore();
    LearnerStore(const LearnerStore&) = delete;
    LearnerStore& operator=(const LearnerStore&) = delete;

    // Creates the file from the schema when missing (atomically, never
    // replacing an existing file); false when it cannot be written.
    static bool createIfMissing(const QString& path, const QString& password, const QString& mainUrl,
                                KdfStrength kdf, QString* error);

    StoreStatus names(QStringList& out);              // stored order
    StoreStatus namesInAddedOrder(QStringList& out);  // by 编号
    StoreStatus exists(const QString& name, bool& found);
    StoreStatus find(const QString& name, Learner& out);
    StoreStatus add(const Learner& learner);
    StoreStatus update(const QString& currentName, const Learner& learner);  // the name may change
    StoreStatus remove(const QString& name);

    bool readMainURL(QString& mainUrl);   // seventh sysset row, or the last when fewer
    bool saveMainURL(const QString& url);

    // Why the last access failed (which file case, or the statement's error);
    // never holds a password.
    QString lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
