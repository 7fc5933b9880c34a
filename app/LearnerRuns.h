#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class LearnerStore;
class LearnerWindow;
class QuitSignals;
class ScriptRunner;
struct CommandLine;
struct Settings;

// Several learners studying at once: the first window as the program always
// had it, and one further window per learner opened from the learner dialog,
// the one-key login panel or a repeated --login, each with a browser profile
// of its own (cookies and cache in a folder per learner), so that sessions
// never mix. Owns the further windows, their scripted runs and the
// --exit-when-done tally over all of them.
class LearnerRuns : public QObject {
    Q_OBJECT
public:
    LearnerRuns(const Settings& settings, const Clock& clock, LearnerStore& store, QString dataDir,
        const CommandLine& options, LearnerWindow& first, QObject* parent = nullptr);
    ~LearnerRuns() override;

    // Opens `name` in a window of its own and logs it in there; a learner
    // already open has its window brought forward instead. nullptr when
    // the learner cannot be opened (told on `from`'s window).
    LearnerWindow* open(const QString& name, LearnerWindow* from = nullptr);

    // The first window's scripted run: its exit code counts with the others'.
    void adoptFirstScript(ScriptRunner& script);
    // The further --login learners, a few side by side: each logs in and
    // opens its first course while the ones before it may still be at it.
    void startScripts();
    // The further windows stop on the first window's signals; a desktop
    // session that ends interrupts every window's run, to be resumed.
    void stopOn(QuitSignals& quit);

    // Windows open now, the first included.
    int windowCount() const { return 1 + int(m_runs.size()); }
    LearnerWindow* windowOf(const QString& name) const;

    // The exit code --exit-when-done ends with: the highest of the learners'.
    static int worstExitCode(const QList<int>& codes);

signals:
    void windowOpened(const QString& name);
    // A closed window has been destroyed and its profile freed.
    void windowFreed(const QString& name);

private:
    struct Run;

    // With a slot, the window runs the command line's steps and its exit code counts there.
    LearnerWindow* openWindow(const QString& name, LearnerWindow* from, int scriptSlot = -1);
    void wireRequests(LearnerWindow& window);
    void wireExit(LearnerWindow& window, ScriptRunner* script, int slot);
    void report(int slot, int exitCode);
    void forget(int slot);
    void exitWhenAllEnded();
    void updateLogNames();
    void updateFirstClose();
    void onClosed(Run* run);
    void freeWhenQuiet(Run* run);
    bool isQuiet(Run& run) const;
    void endDialogs(Run& run);
    void free(Run* run);
    void scriptStepsEnded();
    void releaseScriptSlot(Run* run);
    void startQueuedScripts();
    QString firstLearnerName() const;

    const Settings& m_settings;
    const Clock& m_clock;
    LearnerStore& m_store;
    const QString m_dataDir;
    const CommandLine& m_options;
    LearnerWindow& m_first;
    std::vector<std::unique_ptr<Run>> m_runs;
    std::unique_ptr<CommandLine> m_loginOnly; // the steps of a window opened by the user: the login
    // Logins and first player loads at once: more would only slow every one
    // of them down on a small machine, and their fixed waits do not stretch.
    static constexpr int kScriptsAtOnce = 3;
    QStringList m_scriptQueue;
    int m_scriptsRunning = 0; // scripted learners whose steps are not over yet
    // --exit-when-done: the exit code of each learner's run once it has ended.
    std::map<int, std::optional<int>> m_exits;
    int m_nextSlot = 1;
    bool m_severalRan = false;
};
