#include "ui/HistoryChart.h"

#include "core/TextHelpers.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QHash>
#include <QLineSeries>
#include <QValueAxis>

namespace HistoryChart {

QChart* build(const RunSummary& run)
{
    auto* chart = new QChart;
    chart->setTitle(QCoreApplication::translate("HistoryChart", "学习进度"));
    auto* minutes = new QValueAxis;
    minutes->setTitleText(QCoreApplication::translate("HistoryChart", "分钟"));
    minutes->setLabelFormat(QStringLiteral("%d"));
    minutes->setRange(0, std::max(1.0, double(run.durationMs) / 60000.0));
    auto* percent = new QValueAxis;
    percent->setTitleText(QCoreApplication::translate("HistoryChart", "进度 %"));
    percent->setLabelFormat(QStringLiteral("%d"));
    percent->setRange(0, 100);
    chart->addAxis(minutes, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    QHash<QString, QLineSeries*> lines;
    for (const CourseSummary& course : run.courses) {
        auto* line = new QLineSeries;
        line->setName(shownName(course.name));
        chart->addSeries(line);
        line->attachAxis(minutes);
        line->attachAxis(percent);
        lines.insert(course.name, line);
    }
    for (const HistorySample& s : run.samples) {
        if (s.progress && s.at >= 0)
            lines.value(s.course)->append(double(s.at) / 60000.0, *s.progress);
    }
    // A course that left the list was last read below 100: its line ends at 100 when it finished.
    for (const CourseSummary& course : run.courses) {
        QLineSeries* line = lines.value(course.name);
        if (course.finishedAt >= 0 && line->count() > 0 && line->points().constLast().y() < 100)
            line->append(double(course.finishedAt) / 60000.0, 100);
    }
    return chart;
}

QImage render(const RunSummary& run, QSize size)
{
    QChartView view(build(run));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The chart lays its axes out on the events a shown view gets.
    QCoreApplication::processEvents();
    QImage image = view.grab().toImage();
    view.hide();
    return image;
}

QByteArray png(const RunSummary& run, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    render(run, size).save(&buffer, "PNG");
    return bytes;
}

} // namespace HistoryChart
