#pragma once

#include "core/LogText.h"

#include <QList>
#include <QString>

// One step of the portal check: what it looks for on the portal and what it found.
struct CheckLine {
    // Prevented: not walked after a failed step; Cancelled: not walked, the user stopped the check.
    enum class State { Held, Failed, Prevented, Cancelled };

    QString key; // names the step's dump file; letters, digits and '-' only
    LogText step; // what is checked
    LogText expected; // the marker text or element a run relies on
    LogText found; // what the page showed
    State state = State::Prevented;
    QString dumpFile; // the page analysis written for a failed step; empty when none

    static QString mark(State state); // ✔, ✘ or –
    bool walked() const { return state == State::Held || state == State::Failed; }
    // The line the log and the terminal get: number, mark, step, expected, found, dump.
    LogText line(int number, int total) const;
};

// The lines of one check in walking order, and what they add up to.
class CheckReport {
public:
    CheckReport() = default;
    explicit CheckReport(QList<CheckLine> planned)
        : m_lines(std::move(planned))
    {
    }

    const QList<CheckLine>& lines() const { return m_lines; }
    QList<CheckLine>& lines() { return m_lines; }
    // Index of the first failed step; -1 when none failed.
    int firstFailure() const;
    bool allHeld() const;
    bool cancelled() const;
    // One line: every step held, or which one failed and how many it prevented.
    LogText summary() const;

private:
    QList<CheckLine> m_lines;
};
