#include "app/LearnerCli.h"

#include "app/CommandLine.h"
#include "app/StartupFiles.h"
#include "core/AppLog.h"
#include "core/DataFolder.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/LearnerChecks.h"
#include "store/LearnerStore.h"

#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kUsage
    = "usage: kovrel learners list | add NAME --url URL --account ACC --minutes M | remove NAME";

QTextStream& errStream()
{
    static QTextStream stream(stderr);
    return stream;
}

QTextStream& outStream()
{
    static QTextStream stream(stdout);
    return stream;
}

// Text from outside (a name, a word) as the terminal should see it: no escapes acted on.
QString printable(const QString& text)
{
    return AppLog::oneLine(text);
}

int refuse(const QString& why)
{
    errStream() << "kovrel: " << why << Qt::endl;
    return LearnerCli::kRefused;
}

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
    return {};
}

// One line; on a terminal with the echo off so that the password is not shown.
// nullopt when the line is not UTF-8: a replacement character would become
// part of a password that matches nothing.
std::optional<QString> readPassword(const QString& name)
{
    termios saved {};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        errStream() << "password of " << name << ": " << Qt::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        errStream() << Qt::endl;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString password = utf8.decode(QByteArrayView(line.data(), qsizetype(line.size())));
    std::fill(line.begin(), line.end(), '\0');
    if (utf8.hasError()) {
        password.fill(QLatin1Char('\0'));
        return std::nullopt;
    }
    return password;
}

QString storeFailure(const LearnerStore& store)
{
    return QStringLiteral("the learner database cannot be used: %1").arg(store.lastError());
}

LearnerStore openStore(const QString& dataDir, const Settings& settings)
{
    DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    for (const QString& failure : StartupFiles::prepare(dataDir, settings.storePassword, settings.portalIndexUrl()))
        errStream() << "kovrel: " << failure << Qt::endl;
    return LearnerStore(DataFolder::storePath(dataDir), settings.storePassword);
}

int list(LearnerStore& store)
{
    const Stored<QStringList> names = store.names();
    if (!names.ok())
        return refuse(storeFailure(store));
    for (const QString& name : names.value)
        outStream() << name << '\n';
    outStream().flush();
    return 0;
}

int add(const CommandLine& cl, const QString& dataDir, const Settings& settings)
{
    const QString minutes
        = cl.learnerMinutes.isNull() ? QString::number(LearnerChecks::kDefaultMinutes) : cl.learnerMinutes;
    Learner draft = LearnerChecks::trimmedDraft(
        cl.learners.value(1), cl.learnerUrl, cl.learnerAccount, QString(), minutes);
    if (const auto missing = LearnerChecks::firstMissing(draft))
        return refuse(QStringLiteral("learners add: %1 is empty").arg(fieldText(*missing)));
    if (const auto control = LearnerChecks::firstWithControl(draft))
        return refuse(
            QStringLiteral("learners add: %1 holds a control character (a line break, tab, escape ...)")
                .arg(fieldText(*control)));
    const std::optional<QString> password = readPassword(draft.name);
    if (!password)
        return refuse(QStringLiteral("learners add: %1 is not valid UTF-8")
                          .arg(fieldText(LearnerChecks::LearnerField::Password)));
    draft.password = password->trimmed();
    if (const auto tooLong = LearnerChecks::firstTooLong(draft))
        return refuse(QStringLiteral("learners add: %1 is too long").arg(fieldText(*tooLong)));

    LearnerStore store = openStore(dataDir, settings);
    switch (store.add(draft)) {
    case StoreStatus::Ok:
        outStream() << "learner " << draft.name << " added" << Qt::endl;
        return 0;
    case StoreStatus::Duplicate:
        return refuse(QStringLiteral("learners add: a learner named %1 exists already; choose another name")
                          .arg(printable(draft.name)));
    default:
        return refuse(storeFailure(store));
    }
}

int remove(const QString& name, LearnerStore& store)
{
    switch (store.remove(name)) {
    case StoreStatus::Ok:
        outStream() << "learner " << name << " removed" << Qt::endl;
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
        errStream() << "kovrel: note: " << AppLog::oneLine(fallback) << Qt::endl;
    const QString verb = cl.learners.value(0);
    const qsizetype words = cl.learners.size();
    if (verb == QLatin1String("list") && words == 1) {
        LearnerStore store = openStore(dataDir, settings);
        return list(store);
    }
    if (verb == QLatin1String("add") && words == 2)
        return add(cl, dataDir, settings);
    if (verb == QLatin1String("remove") && words == 2) {
        const QString name = cl.learners.at(1).trimmed();
        if (name.isEmpty())
            return refuse(QStringLiteral("learners remove: the learner name (NAME) is empty"));
        // Removing needs the store that is there: a refused command must not create one.
        if (!NewFile::exists(DataFolder::storePath(dataDir)))
            return refuse(
                QStringLiteral("learners remove: there is no learner named %1").arg(printable(name)));
        AppLog::instance().openFile(dataDir);
        LearnerStore store(DataFolder::storePath(dataDir), settings.storePassword);
        return remove(name, store);
    }
    if (verb.isEmpty())
        return refuse(QStringLiteral("learners: say list, add or remove\n%1").arg(QLatin1String(kUsage)));
    if (verb == QLatin1String("list") || verb == QLatin1String("add") || verb == QLatin1String("remove"))
        return refuse(QStringLiteral("learners %1: wrong number of words (quote a name that has blanks)\n%2")
                          .arg(verb, QLatin1String(kUsage)));
    return refuse(
        QStringLiteral("learners: unknown command %1\n%2").arg(printable(verb), QLatin1String(kUsage)));
}

} // namespace LearnerCli
