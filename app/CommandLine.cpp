/*
 * Turns the argument list into a CommandLine, or into an outcome and a text when the arguments are
 * wrong or ask for help or the version. CommandLine::parse copies the plain options first, then
 * checks the time scale, then lets the first positional word choose which checks run; the first
 * failure ends the reading and its reason becomes the text. The order matters, because the checks
 * compare fields such as demo, login and resume that the plain copy has already filled. Later in a
 * run, carryOn lays a run from the history over the parsed choices, and dialogAnswers derives the
 * answers for a study start from whatever the fields hold at that moment.
 */
#include "app/CommandLine.h"

#include "core/Result.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

namespace {

// Reads "all" or a comma list into cl; "1, 3" gives courses 1 and 3, since each part is trimmed.
// An empty text splits into one empty part, which is no number and so fails, as do "1,,3" and "0".
// Numbers are kept in the order given, repeats included. On failure the numbers read so far stay
// in cl.courses, so the caller must give up on the whole command line.
bool parseCourses(const QString& text, CommandLine& cl)
{
    if (text == QLatin1String("all")) {
        cl.allCourses = true;
        return true;
    }
    // An explicit list must win over whatever allCourses held before.
    cl.allCourses = false;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1)
            return false;
        cl.courses.append(n);
    }
    return !cl.courses.isEmpty();
}

// Checks the options of a scripted start and stores their values. The store, learners and check
// commands pass through here too, so a bad --net-speed is refused for them as well; report does
// not. Needs readOptions to have run, because the rules on combinations below look at fields it
// fills.
Result<void> checkScripted(CommandLine& cl, const QCommandLineParser& p)
{
    if (p.isSet(QStringLiteral("auto"))) {
        const QString mode = p.value(QStringLiteral("auto"));
        if (mode != QLatin1String("1") && mode != QLatin1String("2"))
            return Failed(QStringLiteral("--auto takes 1 or 2"));
        // 0 stands for no --auto; the combination rules below and dialogAnswers rely on that.
        cl.autoMode = mode.toInt();
    }
    if (p.isSet(QStringLiteral("special-class"))) {
        bool ok = false;
        // Kept apart from the number because CheckCommand looks at the special class only when the
        // option was given.
        cl.specialClassGiven = true;
        cl.specialClass = p.value(QStringLiteral("special-class")).toInt(&ok);
        if (!ok || cl.specialClass < 1 || cl.specialClass > 5)
            return Failed(QStringLiteral("--special-class takes 1 to 5"));
    }
    if (p.isSet(QStringLiteral("courses")) && !parseCourses(p.value(QStringLiteral("courses")), cl))
        return Failed(QStringLiteral("--courses takes all or a list of course numbers such as 1,3"));
    if (p.isSet(QStringLiteral("net-speed"))) {
        bool ok = false;
        const int speed = p.value(QStringLiteral("net-speed")).toInt(&ok);
        if (!ok || speed < 0 || speed > 4)
            return Failed(QStringLiteral("--net-speed takes 0 to 4"));
        // Set only when the option is present, so that 0, a valid speed, differs from no choice at
        // all.
        cl.netSpeed = speed;
    }
    if (p.isSet(QStringLiteral("learners"))) {
        bool ok = false;
        cl.demoLearners = p.value(QStringLiteral("learners")).toInt(&ok);
        if (!ok || cl.demoLearners < 1 || cl.demoLearners > 10)
            return Failed(QStringLiteral("--learners takes 1 to 10"));
        // Tested after the range, so --learners 20 without --demo is told about the range first.
        if (!cl.demo)
            return Failed(QStringLiteral("--learners needs --demo"));
    }
    // Names are compared exactly, so two spellings that differ in case count as two learners.
    for (const QString& name : std::as_const(cl.logins)) {
        if (cl.logins.count(name) > 1)
            return Failed(QStringLiteral("--login %1 is given twice").arg(name));
    }
    // Runs after --auto has been read, since it tests autoMode. --courses and --special-class are
    // not refused beside --resume, but carryOn replaces their values once an unfinished run is
    // found.
    if (cl.resume && (!cl.login.isEmpty() || cl.autoMode || !cl.openUrl.isEmpty() || !cl.clicks.isEmpty()))
        return Failed(QStringLiteral("--resume takes the learner, the mode and the choices from the history: "
                                     "it goes without --login, --open, --click and --auto"));
    // These steps act on the page reached after a login, so they make no sense without a learner.
    // With several --login options the first name is enough to satisfy this.
    if ((cl.autoMode || !cl.openUrl.isEmpty() || !cl.clicks.isEmpty()) && cl.login.isEmpty())
        return Failed(QStringLiteral("--open, --click and --auto need --login NAME"));
    return {};
}

// The check walks as a scripted start reaches the course list, and no further.
Result<void> checkCheck(CommandLine& cl, const QCommandLineParser& p, const QStringList& positional)
{
    // Called only after checkScripted has succeeded, so the special class, the network speed and
    // the need for a login are already settled.
    cl.checkCommand = true;
    if (positional.size() > 1)
        return Failed(QStringLiteral("check takes no words after it: %1").arg(positional.at(1)));
    // checkScripted allows several learners for a start; the check walks with exactly one.
    if (cl.logins.size() != 1)
        return Failed(QStringLiteral("check takes one --login NAME"));
    // Asks the parser rather than the fields, so an option counts as given whatever its value.
    // Options not listed here, such as --headless or --time-scale, go with the check.
    for (const char* option : { "auto", "courses", "resume", "demo", "learners", "quick-switch" }) {
        if (p.isSet(QString::fromLatin1(option)))
            return Failed(QStringLiteral("check walks the portal without studying: it goes without --%1")
                              .arg(QString::fromLatin1(option)));
    }
    return {};
}

// Reads the report's own options without going through checkScripted, so the options of a start
// are not validated here: report --auto 7 is accepted and the 7 is not looked at.
Result<void> checkReport(CommandLine& cl, const QCommandLineParser& p, const QStringList& positional)
{
    cl.reportCommand = true;
    if (positional.size() > 1)
        return Failed(QStringLiteral("report takes no words after it: %1").arg(positional.at(1)));
    cl.reportLearner = p.value(QStringLiteral("learner"));
    // A blank name is refused only when --learner was written; leaving the option out gives an
    // empty reportLearner, which means no choice of learner.
    if (p.isSet(QStringLiteral("learner")) && cl.reportLearner.trimmed().isEmpty())
        return Failed(QStringLiteral("--learner takes a learner's name"));
    const QString run
        = p.isSet(QStringLiteral("run")) ? p.value(QStringLiteral("run")) : QStringLiteral("last");
    if (run != QLatin1String("last") && run != QLatin1String("all"))
        return Failed(QStringLiteral("--run takes last or all"));
    cl.reportAllRuns = run == QLatin1String("all");
    // Without --format the field keeps its initial value, and the test below covers that value
    // too.
    if (p.isSet(QStringLiteral("format")))
        cl.reportFormat = p.value(QStringLiteral("format"));
    if (cl.reportFormat != QLatin1String("text") && cl.reportFormat != QLatin1String("csv")
        && cl.reportFormat != QLatin1String("html"))
        return Failed(QStringLiteral("--format takes text, csv or html"));
    return {};
}

// QCommandLineParser names the program by its path (or not at all before the
// application object exists) and wraps descriptions: one line per option reads better.
QString helpText(const QList<QCommandLineOption>& options)
{
    // The usage lines are written by hand, so a new option or command has to be added here as well
    // as in optionList; the rows further down follow the list by themselves.
    QStringList lines {
        QStringLiteral(
            "Usage: kovrel [--data-dir DIR] [--config FILE] [--time-scale X] [--headless] [--demo]"),
        QStringLiteral(
            "              [--login NAME]... [--open URL] [--click TEXT]... [--auto 1|2 [--special-class N]"),
        QStringLiteral(
            "               [--courses all|1,3,..] [--net-speed 0-4]] [--quick-switch] [--exit-when-done]"),
        QStringLiteral("              [--resume [--exit-when-done]]"),
        QStringLiteral("       kovrel --demo [--learners N]"),
        QStringLiteral(
            "       kovrel learners list | add NAME --url URL --account ACC --minutes M | remove NAME"),
        QStringLiteral("       kovrel store rekey [--keyring]"),
        QStringLiteral("       kovrel report [--learner NAME] [--run last|all] [--format text|csv|html]"),
        QStringLiteral("       kovrel check --login NAME [--open URL] [--click TEXT]... [--special-class N]"),
        QString(),
        QStringLiteral("kovrel studies unattended on the Veltrano learning portal. "
                       "learners add reads the password from standard input."),
        QStringLiteral("store rekey re-seals the stored passwords under a new database password read from "
                       "standard input, or with --keyring under a new key kept in the desktop keyring."),
        QStringLiteral(
            "check walks the portal once as a run would (login, course list, special class, one "
            "player) and says which expected thing is missing; exit 0 all found, 1 not, 2 bad use."),
        QString(),
        QStringLiteral("Options:"),
    };
    // Help and version are added to the parser by parse and are not in the option list, so their
    // rows are put in by hand.
    QList<QPair<QString, QString>> rows {
        { QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit.") },
        { QStringLiteral("-v, --version"), QStringLiteral("Show the version and exit.") },
    };
    for (const QCommandLineOption& option : options) {
        // Each option in the list has a single name, so the last one is the long name shown after
        // the dashes.
        QString name = QStringLiteral("--") + option.names().constLast();
        if (!option.valueName().isEmpty())
            name += QLatin1Char(' ') + option.valueName();
        rows.append({ name, option.description() });
    }
    // The longest name sets the column: with "--special-class N" at 17 characters, names are
    // padded to 19, and after the two leading spaces every description starts 21 characters in.
    int width = 0;
    for (const auto& row : rows)
        width = std::max(width, int(row.first.size()));
    for (const auto& [name, description] : rows)
        lines << QStringLiteral("  ") + name.leftJustified(width + 2) + description;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

namespace {

// One list serves every command, so the parser accepts --url on a plain start as well; which
// options go together is left to the check functions. An entry with a third string takes a value,
// one without is a switch.
QList<QCommandLineOption> optionList()
{
    return {
        { QStringLiteral("data-dir"),
            QStringLiteral("Data folder (default: XDG data home + pelmar/kovrel_201501)."),
            QStringLiteral("DIR") },
        { QStringLiteral("config"),
            QStringLiteral("Settings file (default: XDG config home + pelmar/kovrel.ini)."),
            QStringLiteral("FILE") },
        { QStringLiteral("time-scale"), QStringLiteral("Multiply every wait and timer by X."),
            QStringLiteral("X") },
        { QStringLiteral("headless"), QStringLiteral("Run with no window on screen; log to stdout.") },
        { QStringLiteral("demo"), QStringLiteral("Start the built-in demo portal and use it as home page.") },
        { QStringLiteral("login"),
            QStringLiteral(
                "Run the one-key login for learner NAME after start-up (repeatable: one window each)."),
            QStringLiteral("NAME") },
        { QStringLiteral("learners"),
            QStringLiteral("With --demo: N demo learners (1 to 10) studying side by side."),
            QStringLiteral("N") },
        { QStringLiteral("open"),
            QStringLiteral("After the login, load URL in tab 0 (a path is taken on the portal host)."),
            QStringLiteral("URL") },
        { QStringLiteral("click"),
            QStringLiteral("Then click the first link of tab 0 whose text is TEXT (repeatable)."),
            QStringLiteral("TEXT") },
        { QStringLiteral("auto"), QStringLiteral("Then start auto-switch mode 1 or 2."),
            QStringLiteral("MODE") },
        { QStringLiteral("special-class"), QStringLiteral("Special class 1 to 5 for mode 2."),
            QStringLiteral("N") },
        { QStringLiteral("courses"),
            QStringLiteral("Courses to tick in mode 2: all, or numbers such as 1,3."),
            QStringLiteral("LIST") },
        { QStringLiteral("net-speed"), QStringLiteral("Network-speed choice 0 (fast) to 4 (very slow)."),
            QStringLiteral("N") },
        { QStringLiteral("quick-switch"),
            QStringLiteral("Between study ticks, look at the course every 30 s and switch, reopen or log in "
                           "again at once.") },
        { QStringLiteral("resume"),
            QStringLiteral(
                "Carry on the last run if it did not end: its learner, course list, mode and choices.") },
        { QStringLiteral("exit-when-done"),
            QStringLiteral("Exit when the run ends: 0 when done, non-zero when refused.") },
        { QStringLiteral("url"), QStringLiteral("learners add: the login page address."),
            QStringLiteral("URL") },
        { QStringLiteral("account"), QStringLiteral("learners add: the portal account."),
            QStringLiteral("ACC") },
        { QStringLiteral("minutes"), QStringLiteral("learners add: minutes per course (10..10000)."),
            QStringLiteral("M") },
        { QStringLiteral("keyring"),
            QStringLiteral("store rekey: keep the new key in the desktop keyring.") },
        { QStringLiteral("learner"), QStringLiteral("report: only the runs of learner NAME."),
            QStringLiteral("NAME") },
        { QStringLiteral("run"), QStringLiteral("report: the last run (default) or all runs."),
            QStringLiteral("last|all") },
        { QStringLiteral("format"), QStringLiteral("report: text (default), csv or html."),
            QStringLiteral("FORMAT") },
    };
}

// The options every command reads as they are.
void readOptions(CommandLine& cl, const QCommandLineParser& p)
{
    // An option that was not given yields an empty string or list here, so no field tells "absent"
    // from "given as empty". Code that needs the difference asks the parser, as checkReport does
    // for --learner.
    cl.dataDir = p.value(QStringLiteral("data-dir"));
    cl.configFile = p.value(QStringLiteral("config"));
    cl.headless = p.isSet(QStringLiteral("headless"));
    cl.demo = p.isSet(QStringLiteral("demo"));
    cl.logins = p.values(QStringLiteral("login"));
    // The first name belongs to the first window; value(0) gives an empty name when there is none,
    // where an index would fail.
    cl.login = cl.logins.value(0);
    cl.openUrl = p.value(QStringLiteral("open"));
    cl.clicks = p.values(QStringLiteral("click"));
    cl.exitWhenDone = p.isSet(QStringLiteral("exit-when-done"));
    cl.quickSwitch = p.isSet(QStringLiteral("quick-switch"));
    cl.resume = p.isSet(QStringLiteral("resume"));
    cl.learnerUrl = p.value(QStringLiteral("url"));
    cl.learnerAccount = p.value(QStringLiteral("account"));
    // Kept as text: the range named in the help is not checked in this function.
    cl.learnerMinutes = p.value(QStringLiteral("minutes"));
    cl.toKeyring = p.isSet(QStringLiteral("keyring"));
}

// Leaves timeScale unset without the option, and Application::run then takes the demo's scale or
// the one in the settings. 0, negative numbers and infinity are refused, and 1000 is still
// accepted.
Result<void> readTimeScale(CommandLine& cl, const QCommandLineParser& p)
{
    if (!p.isSet(QStringLiteral("time-scale")))
        return {};
    bool ok = false;
    const double scale = p.value(QStringLiteral("time-scale")).toDouble(&ok);
    // Written so that nan fails it too: every comparison with nan is false.
    if (!ok || !(scale > 0 && scale <= 1000))
        return Failed(QStringLiteral("--time-scale takes a number above 0 (at most 1000)"));
    cl.timeScale = scale;
    return {};
}

// The command named first (report, check, store, learners, or none: a
// start), and what it takes; fails with why not.
Result<void> readCommand(CommandLine& cl, const QCommandLineParser& p, const QStringList& positional)
{
    // No word at all means a start with a window or headless, the usual case.
    if (positional.isEmpty())
        return checkScripted(cl, p);
    const QString& command = positional.first();
    if (command == QLatin1String("report"))
        return checkReport(cl, p, positional);
    if (command == QLatin1String("check")) {
        // The shared checks come first because they fill the fields the check uses; their failure
        // is handed on as it is, and checkCheck then does not run.
        const Result<void> scripted = checkScripted(cl, p);
        return scripted ? checkCheck(cl, p, positional) : scripted;
    }
    if (command == QLatin1String("store")) {
        cl.storeCommand = true;
        // The command's own name is dropped and the rest kept unread: "store rekey" leaves just
        // "rekey". An unknown word after store or learners is therefore not refused here.
        cl.storeWords = positional.mid(1);
    } else if (command == QLatin1String("learners")) {
        cl.learnersCommand = true;
        cl.learners = positional.mid(1);
    } else {
        return Failed(QStringLiteral("unknown command: %1").arg(command));
    }
    // Reached by store and learners alone, so that a misused option is refused before either
    // command touches anything.
    return checkScripted(cl, p);
}

} // namespace

// Never exits or prints: the caller acts on outcome and text. That is why the parser's parse is
// used and not its process, which would end the program by itself on an error or on --help.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine cl;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("kovrel studies unattended on the Veltrano learning portal."));
    p.addHelpOption();
    p.addVersionOption();
    // The same list goes to the parser and to helpText, so an option cannot be accepted and yet be
    // missing from the help rows.
    const QList<QCommandLineOption> options = optionList();
    p.addOptions(options);
    p.addPositionalArgument(QStringLiteral("learners"),
        QStringLiteral("learners list | add NAME --url URL --account ACC --minutes M | remove NAME "
                       "(add reads the password from standard input); store, report, check"));

    // An unknown option or a missing value wins over --help, because the parser has failed before
    // help is looked at.
    if (!p.parse(arguments)) {
        cl.outcome = Outcome::Error;
        cl.text = p.errorText();
        return cl;
    }
    // Help and version are answered before values are checked, so --help --auto 9 shows the help
    // instead of a refusal.
    if (p.isSet(QStringLiteral("help"))) {
        cl.outcome = Outcome::Help;
        cl.text = helpText(options);
        return cl;
    }
    if (p.isSet(QStringLiteral("version"))) {
        cl.outcome = Outcome::Version;
        cl.text
            = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return cl;
    }
    // Must come before the two checks below, which rely on the fields it fills.
    readOptions(cl, p);
    Result<void> read = readTimeScale(cl, p);
    // Skipped when the time scale was refused, so the text names the first fault and is not
    // overwritten by a later one.
    if (read)
        read = readCommand(cl, p, p.positionalArguments());
    if (!read) {
        cl.outcome = Outcome::Error;
        cl.text = read.reason().source();
    }
    return cl;
}

// Makes the command line read as if the unfinished run had been asked for by hand. Most choices
// are replaced outright, while the network speed and quick switch are merged with what was given.
// The logins list is not touched, only login. Application::run calls this before the window exists
// with --resume, or later when the user accepts the offer.
void CommandLine::carryOn(const ResumeScript& resume)
{
    login = resume.learner;
    autoMode = resume.autoMode;
    openUrl = resume.openUrl;
    // The run returns to its course list by openUrl alone, so no click may follow it.
    clicks.clear();
    specialClass = resume.specialClass;
    allCourses = resume.allCourses;
    courses = resume.courses;
    // A run without a recorded speed leaves a --net-speed from the command line in force.
    if (resume.netSpeed)
        netSpeed = resume.netSpeed;
    // Either side can turn it on; a --quick-switch given now is not undone by a run that went
    // without it.
    quickSwitch = quickSwitch || resume.quickSwitch;
}

// Builds the answers from the fields as they stand now, so a copy taken before carryOn would hold
// the old choices; the auto starter therefore calls this at each start.
DialogAnswers CommandLine::dialogAnswers() const
{
    DialogAnswers answers;
    // Headless counts as scripted even without --auto, as nobody is there to answer a dialog.
    answers.scripted = autoMode != 0 || headless;
    // Turns the class number, counted from 1, into an index counted from 0: class 3 gives 2. The
    // clamp matters because carryOn takes the number from the history without a range check; 0
    // gives index 0 and 9 gives 4. The course numbers below stay counted from 1.
    answers.specialClassIndex = std::clamp(specialClass, 1, 5) - 1;
    answers.allCourses = allCourses;
    answers.courses = courses;
    answers.netSpeed = netSpeed;
    return answers;
}
