/*
 * Builds the two bar charts of the main window on one plain layout: plainChart makes a chart with
 * a bar series on a category x axis and a fixed-range value y axis, and each view swaps it in for
 * its default chart through adopt. SumChart adds four line series over its single bar as level
 * markers. Each update clears the bar series, builds a new bar set, hands the values to
 * BarValueLabels and redraws or clears every marker. The getters read back what the last update
 * drew, through the current bar set and the markers' points.
 */
#include "ui/charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QLineSeries>
#include <QValueAxis>

namespace navk::ui {

namespace {

// Values at or above this are "no value": drawMarker then leaves its series empty, so markerValue
// reports none.
constexpr unsigned kNoValue = 0xFFFF;
const QColor kTeal(0, 128, 128);
const QColor kFuchsia(255, 0, 255);

// Returns the chart with the bar series added and attached to both axes; the axes come back
// through the reference parameters so further series can share the same scale. The y range is
// fixed from 0 to axisMax and does not follow the data.
QChart* plainChart(double axisMax, QBarSeries* bars, QBarCategoryAxis*& xAxis, QValueAxis*& yAxis,
                   const QStringList& categories) {
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setTitle(QString());
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->setBackgroundRoundness(0);
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->addSeries(bars);
  xAxis = new QBarCategoryAxis;
  xAxis->append(categories);
  yAxis = new QValueAxis;
  yAxis->setRange(0, axisMax);
  yAxis->setLabelFormat("%d");
  yAxis->setLinePenColor(QColor(192, 192, 192));
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  bars->attachAxis(xAxis);
  bars->attachAxis(yAxis);
  return chart;
}

// Adds a 2-pixel line series on the given axes; with marks set each point can show its y value as
// a label, which is not clipped at the plot area.
QLineSeries* levelSeries(QChart* chart, QBarCategoryAxis* x, QValueAxis* y, const char* name, const QString& title,
                         const QColor& colour, bool marks) {
  auto* s = new QLineSeries;
  s->setObjectName(name);
  s->setName(title);
  QPen pen(colour);
  pen.setWidth(2);
  s->setPen(pen);
  s->setPointLabelsVisible(marks);
  s->setPointLabelsFormat("@yPoint");
  s->setPointLabelsClipping(false);
  chart->addSeries(s);
  s->attachAxis(x);
  s->attachAxis(y);
  return s;
}

// A short horizontal line centred on the bar; `halfWidth` in bar widths.
void drawMarker(QLineSeries* s, unsigned value, double halfWidth) {
  // Cleared first, so an update with "no value" also removes the previous marker.
  s->clear();
  if (value >= kNoValue) return;
  s->append(-halfWidth, value);
  s->append(halfWidth, value);
  // The value mark once per marker, not at both ends.
  s->setPointConfiguration(1, QXYSeries::PointConfiguration::LabelVisibility, false);
}

std::optional<double> markerValue(const QLineSeries* s) {
  // An empty series is a marker whose last update had no value.
  if (s->count() == 0) return std::nullopt;
  return s->at(0).y();
}

// The view comes with a default chart that it releases but does not delete
// when it is given another.
void adopt(QChartView* view, QChart* chart) {
  QChart* previous = view->chart();
  view->setChart(chart);
  delete previous;
}

}  // namespace

SumChart::SumChart(QWidget* parent) : QChartView(parent) {
  bars_ = new QBarSeries;
  bars_->setObjectName("Series1");
  bars_->setName("Daten");
  bars_->setBarWidth(1.0);

  QBarCategoryAxis* x = nullptr;
  QValueAxis* y = nullptr;
  // One category, so the bar sits at x 0, where drawMarker's coordinates are centred.
  QChart* chart = plainChart(2400, bars_, x, y, {"0"});
  // The level markers are drawn in this order over the bar.
  series5_ = levelSeries(chart, x, y, "Series5", "Referen1", QColor(64, 0, 64), false);
  series3_ = levelSeries(chart, x, y, "Series3", "SwitchLevel1", QColor(0, 255, 0), true);
  series2_ = levelSeries(chart, x, y, "Series2", "SwitchLevel0", QColor(255, 0, 0), true);
  series4_ = levelSeries(chart, x, y, "Series4", "Referen0", QColor(0, 0, 0), false);
  adopt(this, chart);
  labels_ = std::make_unique<BarValueLabels>(chart, bars_);
  setRenderHint(QPainter::Antialiasing, false);
  setRubberBand(QChartView::NoRubberBand);
}

void SumChart::update(unsigned sum, bool outputOn, unsigned level0, unsigned level1, unsigned reference0,
                      unsigned reference1) {
  // Clearing the series deletes the previous set, so sumSet_ is assigned the new one at once and
  // the getters never read the deleted one.
  bars_->clear();
  sumSet_ = new QBarSet("Daten");
  sumSet_->append(sum);
  sumSet_->setColor(outputOn ? kFuchsia : kTeal);
  bars_->append(sumSet_);
  labels_->show({static_cast<double>(sum)});
  drawMarker(series2_, level0, 0.4);
  drawMarker(series3_, level1, 0.4);
  drawMarker(series4_, reference0, 0.1);
  drawMarker(series5_, reference1, 0.1);
}

std::optional<double> SumChart::barValue() const {
  // Empty before the first update.
  if (!sumSet_ || sumSet_->count() == 0) return std::nullopt;
  return sumSet_->at(0);
}

QColor SumChart::barColor() const { return sumSet_ ? sumSet_->color() : QColor(); }

std::optional<double> SumChart::levelValue(const QString& seriesName) const {
  // Matched against the object names set in the constructor, not the displayed titles; an unknown
  // name gives nullopt.
  for (const QLineSeries* s : {series2_, series3_, series4_, series5_}) {
    if (s->objectName() == seriesName) return markerValue(s);
  }
  return std::nullopt;
}

MaxChart::MaxChart(QWidget* parent) : QChartView(parent) {
  bars_ = new QBarSeries;
  bars_->setObjectName("BarSeries1");
  bars_->setName("Daten");
  bars_->setBarWidth(1.0);
  QBarCategoryAxis* x = nullptr;
  QValueAxis* y = nullptr;
  // Three categories, so bar indexes 0 to 2 hold max0 to max2.
  QChart* chart = plainChart(800, bars_, x, y, {"0", "1", "2"});
  adopt(this, chart);
  labels_ = std::make_unique<BarValueLabels>(chart, bars_);
  setRubberBand(QChartView::NoRubberBand);
}

void MaxChart::update(unsigned max0, unsigned max1, unsigned max2) {
  bars_->clear();
  set_ = new QBarSet("Daten");
  set_->append({static_cast<double>(max0), static_cast<double>(max1), static_cast<double>(max2)});
  set_->setColor(kTeal);
  bars_->append(set_);
  labels_->show({static_cast<double>(max0), static_cast<double>(max1), static_cast<double>(max2)});
}

std::optional<double> MaxChart::barValue(int index) const {
  // An index at or past the set's count, and any call before the first update, give nullopt.
  if (!set_ || index >= set_->count()) return std::nullopt;
  return set_->at(index);
}

}  // namespace navk::ui
