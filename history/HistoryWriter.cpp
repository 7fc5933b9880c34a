/*
 * Queues history writes as closures and runs them oldest first, stopping at the first that fails,
 * so a waiting start is not overtaken by the samples and events behind it. The closures read m_run
 * when they run, not when they are queued: once a delayed beginRun succeeds, those after it get
 * its id.
 */
#include "history/HistoryWriter.h"

#include "core/AppLog.h"

namespace {

// A window's night of ticks is some hundreds of writes; beyond this the
// oldest waiting ones give way, so that a history gone for good cannot eat memory.
constexpr size_t kMaxWaiting = 5000;

} // namespace

HistoryWriter::HistoryWriter(HistoryStore& store)
    : m_store(store)
{
}

HistoryWriter::~HistoryWriter()
{
    // The queued closures use this object and m_store, so this is their last chance, and the store
    // must outlive the writer.
    if (!flush())
        AppLog::instance().note(QStringLiteral("history: %1 writes could not be written before the end: %2")
                                    .arg(m_waiting.size())
                                    .arg(m_store.error()));
}

void HistoryWriter::beginRun(const HistoryRun& run)
{
    write([this, run] {
        const qint64 id = m_store.beginRun(run);
        if (id > 0)
            m_run = id;
        return id > 0;
    });
}

void HistoryWriter::addSamples(const QList<HistorySample>& samples)
{
    write([this, samples] { return m_store.addSamples(m_run, samples); });
}

void HistoryWriter::addEvent(const HistoryEvent& event)
{
    write([this, event] { return m_store.addEvent(m_run, event); });
}

void HistoryWriter::endRun(qint64 wall, qint64 at, const QString& how)
{
    write([this, wall, at, how] {
        if (!m_store.endRun(m_run, wall, at, how))
            return false;
        // Cleared only after the end is stored, so that a retry still has the id.
        m_run = 0;
        return true;
    });
}

void HistoryWriter::endCutShort(qint64 run, const QString& how)
{
    write([this, run, how] { return m_store.endCutShort(run, how); });
}

void HistoryWriter::write(std::function<bool()> op)
{
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.pop_front();
    m_waiting.push_back(std::move(op));
    flush();
}

bool HistoryWriter::flush()
{
    while (!m_waiting.empty()) {
        if (!m_waiting.front()()) {
            // One note for each spell of waiting, however many retries it takes; the flag falls
            // once the queue is empty.
            if (!m_waitTold) {
                m_waitTold = true;
                AppLog::instance().note(
                    QStringLiteral("history: not yet written, kept to be tried again at the next write: %1")
                        .arg(m_store.error()));
            }
            return false;
        }
        m_waiting.pop_front();
    }
    if (m_waitTold) {
        m_waitTold = false;
        AppLog::instance().note(QStringLiteral("history: what was waiting is written"));
    }
    return true;
}
