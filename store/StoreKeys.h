#pragma once

#include "store/StoreKey.h"

#include <QCoro/QCoroTask>
#include <QString>

// Which key opens dbase.fgb, or seals a new one.
namespace StoreKeys {

// For an existing file: the secret of its keyring entry when meta says the
// key is kept in the keyring (with the reason when the keyring does not give
// it), else `password`. For a missing file: `password` when the user chose
// one; else a new random key written to the keyring, and the built-in
// default when no keyring takes it (logged). `fresh` tells that a new
// keyring entry was written for a file still to be made.
struct Choice {
    StoreKey key;
    bool fresh = false;
};
QCoro::Task<Choice> choose(QString path, QString password, bool passwordChosen, int timeoutMs);

// A new random key, written to the keyring; a failed write gives the reason.
QCoro::Task<StoreKey> newKeyringKey(int timeoutMs);

} // namespace StoreKeys
