/*
 * Carries out the learners subcommands and returns the process exit code. run() picks the branch
 * by the first word and the exact word count, and leaves every other combination to the usage
 * messages at its end. Adding checks the options, then reads and checks the password, and only
 * then opens the store; listing opens it straight away, and removing first makes sure that it
 * exists. Results go to standard output, while notes and start-up failures go to standard error,
 * so a script can read the output by itself.
 */
#include "app/LearnerCli.h"

#include "app/CliOutput.h"
#include "app/CommandLine.h"
#include "app/SecretLine.h"
#include "app/StartupFiles.h"
#include "core/AppLog.h"
#include "core/DataFolder.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerChecks.h"
#include "store/LearnerStore.h"
#include "store/StoreKeys.h"

#include <QTextStream>

#include <optional>

namespace {

using CliOutput::refuse;

const char* const kUsage
    = "usage: kovrel learners list | add NAME --url URL --account ACC --minutes M | remove NAME";

// Text from outside (a name, a word) as the terminal should see it: no escapes acted on.
QString printable(const QString& text)
{
    return AppLog::oneLine(text);
}

// Names a field by the word or option the user typed it with, so that a refusal points at what to
// change.
QString fieldText(LearnerChecks::LearnerField field)
{
    switch (field) {
    case LearnerChecks::LearnerField::Name:
        return QStringLiteral("the learner name (NAME)");
    case LearnerChecks::LearnerField::Url:
        return QStringLiteral("the login page address (--url)");
    case LearnerChecks::LearnerField::Account:
        return QStringLiteral("the account (--account)");
    case LearnerChecks::LearnerField::Password:
        return QStringLiteral("the password (standard input)");
    }
    // Reached only by a value outside the listed ones; the switch has no default, so a compiler
    // can warn when a new field is not handled.
    return {};
}

QString storeFailure(const LearnerStore& store)
{
    return QStringLiteral("the learner database cannot be used: %1").arg(store.lastError());
}

// Makes the folder, opens the log in it, prepares the start-up files and hands back a store using
// the key that came out of that. The order matters: the log file needs the folder.
LearnerStore openStore(const QString& dataDir, const Settings& settings)
{
    // For the log; a folder that cannot be made is told with the start-up files.
    (void)DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    StartupFiles::Prepared prepared = StartupFiles::prepareWithKey(
        dataDir, settings, settings.portalIndexUrl(), DesktopKeyring::kDefaultTimeoutMs);
    // These failures are printed but do not end the command. If the store is unusable, the caller
    // learns it from the status of its first store call.
    for (const LogText& failure : prepared.failures)
        CliOutput::err() << "kovrel: " << failure.source() << Qt::endl;
    return LearnerStore(DataFolder::storePath(dataDir), std::move(prepared.storeKey));
}

int list(LearnerStore& store)
{
    const Stored<QStringList> names = store.names();
    if (!names.ok())
        return refuse(storeFailure(store));
    for (const QString& name : names.value)
        CliOutput::out() << AppLog::terminalSafe(name) << '\n';
    // The loop writes '\n' without flushing, so a long list goes out in larger pieces and is
    // flushed once here.
    CliOutput::out().flush();
    return 0;
}

int add(const CommandLine& cl, const QString& dataDir, const Settings& settings)
{
    // Only a null string gets the default. An empty one that is not null goes into the draft as it
    // is.
    const QString minutes
        = cl.learnerMinutes.isNull() ? QString::number(LearnerChecks::kDefaultMinutes) : cl.learnerMinutes;
    // Word 0 is the verb, so value(1) is NAME. The password is left empty here and filled in after
    // it has been read from standard input.
    Learner draft = LearnerChecks::trimmedDraft(
        cl.learners.value(1), cl.learnerUrl, cl.learnerAccount, QString(), minutes);
    // The checks up to the password prompt need only the command line, so a mistake there is
    // refused before any input is asked for or consumed.
    if (const auto missing = LearnerChecks::firstMissing(draft))
        return refuse(QStringLiteral("learners add: %1 is empty").arg(fieldText(*missing)));
    if (const auto control = LearnerChecks::firstWithControl(draft))
        return refuse(QStringLiteral(
            "learners add: %1 holds a control character (a line break, tab, escape, an invisible mark ...)")
                          .arg(fieldText(*control)));
    if (!LearnerChecks::isWebAddress(draft.url))
        return refuse(QStringLiteral("learners add: %1 is not an http:// or https:// address")
                          .arg(fieldText(LearnerChecks::LearnerField::Url)));
    // The name has passed the control character check by now, so the prompt can show it unchanged.
    const SecretLine password = readSecretLine(QStringLiteral("password of %1: ").arg(draft.name));
    if (password.status == SecretLine::Status::NoLine)
        return refuse(QStringLiteral("learners add: %1 was not given: standard input ended before a line")
                          .arg(fieldText(LearnerChecks::LearnerField::Password)));
    // Told apart from a missing line, so that the user learns the input did arrive but in the
    // wrong encoding.
    if (password.status == SecretLine::Status::NotUtf8)
        return refuse(QStringLiteral("learners add: %1 is not valid UTF-8")
                          .arg(fieldText(LearnerChecks::LearnerField::Password)));
    // Blanks around the password are dropped and inner ones kept: "  ab c " becomes "ab c".
    draft.password = password.text.trimmed();
    // The other fields passed this check above and have not changed since, so only the password is
    // of interest now. An empty optional, meaning nothing was found, compares unequal and lets the
    // draft through.
    if (LearnerChecks::firstWithControl(draft) == LearnerChecks::LearnerField::Password)
        return refuse(QStringLiteral(
            "learners add: %1 holds a control character (a line break, tab, escape, an invisible mark ...)")
                          .arg(fieldText(LearnerChecks::LearnerField::Password)));
    // Run once the draft is complete, so that one call covers the password together with the other
    // fields.
    if (const auto tooLong = LearnerChecks::firstTooLong(draft))
        return refuse(QStringLiteral("learners add: %1 is too long").arg(fieldText(*tooLong)));

    // Opened only after every check of the input, since openStore() makes the data folder and
    // opens the log. A draft refused above therefore leaves no trace on disk.
    LearnerStore store = openStore(dataDir, settings);
    switch (store.add(draft)) {
    case StoreStatus::Ok:
        CliOutput::out() << "learner " << draft.name << " added" << Qt::endl;
        return 0;
    case StoreStatus::Duplicate:
        return refuse(QStringLiteral("learners add: a learner named %1 exists already; choose another name")
                          .arg(printable(draft.name)));
    // Statuses without a message of their own are explained by the store's last error text.
    default:
        return refuse(storeFailure(store));
    }
}

// Expects a trimmed name that is not empty and a store that is already open; run() sees to both.
int remove(const QString& name, LearnerStore& store)
{
    switch (store.remove(name)) {
    case StoreStatus::Ok:
        CliOutput::out() << "learner " << name << " removed" << Qt::endl;
        return 0;
    case StoreStatus::NotFound:
        return refuse(QStringLiteral("learners remove: there is no learner named %1").arg(printable(name)));
    default:
        return refuse(storeFailure(store));
    }
}

} // namespace

namespace LearnerCli {

int run(const CommandLine& cl, const QString& dataDir, const Settings& settings)
{
    AppLog::instance().setEchoToStdout(false); // stdout carries the command's own output
    for (const QString& fallback : settings.fallbacks)
        CliOutput::err() << "kovrel: note: " << AppLog::oneLine(fallback) << Qt::endl;
    // value(0) gives an empty string when no word followed, which leads to the hint further down
    // instead of an index out of range.
    const QString verb = cl.learners.value(0);
    const qsizetype words = cl.learners.size();
    if (verb == QLatin1String("list") && words == 1) {
        LearnerStore store = openStore(dataDir, settings);
        return list(store);
    }
    // A name with blanks must arrive as one word: add followed by two unquoted name words makes
    // three, fails this test and ends at the wrong number of words message.
    if (verb == QLatin1String("add") && words == 2)
        return add(cl, dataDir, settings);
    if (verb == QLatin1String("remove") && words == 2) {
        // Trimming comes first, so a name made only of blanks is refused as empty.
        const QString name = cl.learners.at(1).trimmed();
        if (name.isEmpty())
            return refuse(QStringLiteral("learners remove: the learner name (NAME) is empty"));
        // Removing needs the store that is there: a refused command must not create one.
        if (!NewFile::exists(DataFolder::storePath(dataDir)))
            return refuse(
                QStringLiteral("learners remove: there is no learner named %1").arg(printable(name)));
        // The store file exists, so its folder does too, and the log can be opened without
        // creating anything first.
        AppLog::instance().openFile(dataDir);
        // choose() is a coroutine; waitFor() runs an event loop until it has finished, so the
        // store is built with a key that is ready. This path does not go through openStore(),
        // which would prepare the start-up files.
        const StoreKeys::Choice key = QCoro::waitFor(StoreKeys::choose(DataFolder::storePath(dataDir),
            settings.storePassword, settings.storePasswordChosen, DesktopKeyring::kDefaultTimeoutMs));
        LearnerStore store(DataFolder::storePath(dataDir), key.key);
        return remove(name, store);
    }
    if (verb.isEmpty())
        return refuse(QStringLiteral("learners: say list, add or remove\n%1").arg(QLatin1String(kUsage)));
    // By now a known verb can only have failed on its word count. It is one of three fixed words,
    // so it goes into the message directly, while the unknown word below passes through
    // printable().
    if (verb == QLatin1String("list") || verb == QLatin1String("add") || verb == QLatin1String("remove"))
        return refuse(QStringLiteral("learners %1: wrong number of words (quote a name that has blanks)\n%2")
                          .arg(verb, QLatin1String(kUsage)));
    return refuse(
        QStringLiteral("learners: unknown command %1\n%2").arg(printable(verb), QLatin1String(kUsage)));
}

} // namespace LearnerCli
