#pragma once

#include "history/HistoryStore.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

// The writes of the runs of one window, in order, over a history that may
// refuse one for a while (another process holding a lock, a full disk): a
// write the file does not take waits here with every later one, and they go
// at the next write and at the end. The run goes on either way; the log says
// once what is waiting.
class HistoryWriter {
public:
    explicit HistoryWriter(HistoryStore& store);
    // A last try; what still waits is named in the log.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // The run every later write belongs to, until endRun.
    void beginRun(const HistoryRun& run);
    void addSamples(const QList<HistorySample>& samples);
    void addEvent(const HistoryEvent& event);
    void endRun(qint64 wall, qint64 at, const QString& how);
    // Another run's end, by its id (a run carried on or given up).
    void endCutShort(qint64 run, const QString& how);

    // The id of the run being written; 0 while its start waits (or none is).
    qint64 runId() const { return m_run; }
    int waiting() const { return int(m_waiting.size()); }
    // Tries what waits, in order; true when nothing is left.
    bool flush();

private:
    void write(std::function<bool()> op);

    HistoryStore& m_store;
    std::deque<std::function<bool()>> m_waiting;
    qint64 m_run = 0;
    bool m_waitTold = false;
};
