#pragma once

#include "history/HistoryReport.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class QChart;

// A run's progress drawn: one line per course, its percent over the run's
// portal minutes, as the ticks read it.
namespace HistoryChart {

// A new chart the caller owns.
QChart* build(const RunSummary& run);
// The chart drawn off screen, on white.
QImage render(const RunSummary& run, QSize size = QSize(800, 400));
QByteArray png(const RunSummary& run, QSize size = QSize(800, 400));

} // namespace HistoryChart
