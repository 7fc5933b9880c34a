#include "courses/CheckReport.h"

#include <algorithm>

QString CheckLine::mark(State state)
{
    switch (state) {
    case State::Held:
        return QStringLiteral("✔");
    case State::Failed:
        return QStringLiteral("✘");
    case State::Prevented:
    case State::Cancelled:
        return QStringLiteral("–");
    }
    return {};
}

LogText CheckLine::line(int number, int total) const
{
    const LogText head = LogText(QStringLiteral("%1 %2/%3 ").arg(mark(state)).arg(number).arg(total)) + step;
    if (state == State::Prevented)
        return head + LogText(QT_TRANSLATE_NOOP("Log", " — 未检查：前面的步骤失败了"));
    if (state == State::Cancelled)
        return head + LogText(QT_TRANSLATE_NOOP("Log", " — 未检查：检查已取消"));
    LogText text = head + LogText(QT_TRANSLATE_NOOP("Log", " — 期望：")) + expected
        + LogText(QT_TRANSLATE_NOOP("Log", "；找到：")) + found;
    if (!dumpFile.isEmpty())
        text = text + LogText::composed(QT_TRANSLATE_NOOP("Log", "；网页分析：%1"), dumpFile);
    return text;
}

bool CheckReport::cancelled() const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
        [](const CheckLine& line) { return line.state == CheckLine::State::Cancelled; });
}

int CheckReport::firstFailure() const
{
    const auto failed = std::find_if(m_lines.begin(), m_lines.end(),
        [](const CheckLine& line) { return line.state == CheckLine::State::Failed; });
    return failed == m_lines.end() ? -1 : int(failed - m_lines.begin());
}

bool CheckReport::allHeld() const
{
    return !m_lines.isEmpty() && std::all_of(m_lines.begin(), m_lines.end(), [](const CheckLine& line) {
        return line.state == CheckLine::State::Held;
    });
}

LogText CheckReport::summary() const
{
    const int total = int(m_lines.size());
    if (allHeld())
        return LogText::composed(
            QT_TRANSLATE_NOOP("Log", "门户检查：%1 项全部通过。"), QString::number(total));
    const int failed = firstFailure();
    if (failed < 0 && cancelled()) {
        const auto held = std::count_if(m_lines.begin(), m_lines.end(),
            [](const CheckLine& line) { return line.state == CheckLine::State::Held; });
        return LogText::composed(QT_TRANSLATE_NOOP("Log", "门户检查已取消：%1 项通过，%2 项未检查。"),
            QString::number(held), QString::number(m_lines.size() - held));
    }
    if (failed < 0)
        return LogText(QT_TRANSLATE_NOOP("Log", "门户检查没有做完。"));
    const auto prevented = std::count_if(m_lines.begin(), m_lines.end(),
        [](const CheckLine& line) { return line.state == CheckLine::State::Prevented; });
    return LogText::composed(
               QT_TRANSLATE_NOOP("Log", "门户检查：第 %1 项失败："), QString::number(failed + 1))
        + m_lines.at(failed).step
        + LogText::composed(QT_TRANSLATE_NOOP("Log", "。%1 项通过，%2 项因此未检查。"),
            QString::number(failed), QString::number(prevented));
}
