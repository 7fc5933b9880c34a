#pragma once

// How store calls fail: a call on the open store answers StoreStatus or
// Stored<T>, because callers act on NotFound and Duplicate apart, with the why
// in lastError(); a call on the file itself (creating it, reading how it is
// sealed) returns Result like core. No exceptions.

#include "core/Result.h"
#include "store/StoreKey.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One learner: a row of table xy. The password is plaintext only in memory.
struct Learner {
    int id = 0; // 编号, assigned by the store
    QString name; // 学员姓名, unique
    QString url; // 学习网址
    QString account; // 学员帐号
    QString password; // 学员密码
    int minutes = 600; // 每科学习时间
};

enum class StoreStatus {
    Ok,
    NotFound, // no row with that name
    Duplicate, // the unique name index refused the write
    Failed, // the file could not be opened or a statement failed (logged)
};

// A store call's outcome and, when it is Ok, what it read.
template <typename T> struct Stored {
    StoreStatus status = StoreStatus::Failed;
    T value {};

    bool ok() const { return status == StoreStatus::Ok; }
};

// The learner database dbase.fgb (SQLite): tables xy and sysset plus meta.
// One connection, opened at the first access; a failed open is retried at
// the next access. Every value is bound as a parameter.
class LearnerStore {
public:
    enum class KdfStrength { Interactive, Minimum }; // Minimum: tests only

    LearnerStore(QString path, QString password, KdfStrength kdf = KdfStrength::Interactive);
    LearnerStore(QString path, StoreKey key, KdfStrength kdf = KdfStrength::Interactive);
    ~LearnerStore();
    LearnerStore(const LearnerStore&) = delete;
    LearnerStore& operator=(const LearnerStore&) = delete;

    // Creates the file from the schema when missing (atomically, never
    // replacing an existing file); fails when it cannot be written.
    static Result<void> createIfMissing(
        const QString& path, const QString& password, const QString& mainUrl, KdfStrength kdf);
    static Result<void> createIfMissing(
        const QString& path, const StoreKey& key, const QString& mainUrl, KdfStrength kdf);

    // How an existing file is sealed, read without its key: the kind meta
    // records (files from before the kinds count as Password) and, for the
    // keyring kind, the entry. Fails when the file cannot be read.
    struct SealInfo {
        KeyKind kind = KeyKind::Password;
        QString keyringEntry;
    };
    static Result<SealInfo> sealInfo(const QString& path);

    // The kind of key the file opened under (opening it when needed). The
    // first open under the built-in default password logs defaultPasswordWarning().
    Stored<KeyKind> keyKind();

    // Re-seals every stored password and the key check under `next` in one
    // transaction: on any failure nothing is written. The current key must
    // open the file first.
    StoreStatus rekey(const StoreKey& next);

    Stored<QStringList> names(); // in the order they were added (by 编号)
    Stored<bool> exists(const QString& name);
    Stored<Learner> find(const QString& name); // NotFound without such a row
    StoreStatus add(const Learner& learner);
    StoreStatus update(const QString& currentName, const Learner& learner); // the name may change
    StoreStatus remove(const QString& name);

    // The home page address: the seventh sysset row, or the last when fewer.
    Stored<QString> readHomePage();
    StoreStatus saveHomePage(const QString& url);

    // Why the last access failed (which file case, or the statement's error);
    // never holds a password.
    QString lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
