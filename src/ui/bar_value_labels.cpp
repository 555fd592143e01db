/*
 * Draws a bar series' values as rounded text items on the chart, in place of the series' own
 * labels, which are hidden. show stores the values, creates label items as needed and reuses them,
 * hiding any extras. place then positions them, and it runs again on every plotAreaChanged signal.
 * labelRect and labelText expose the result.
 */
#include "ui/bar_value_labels.h"

#include <QAbstractBarSeries>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <algorithm>
#include <cmath>

namespace navk::ui {

namespace {
constexpr double kGap = 2.0;  // between the label and the bar's end, in pixels
}

BarValueLabels::BarValueLabels(QChart* chart, QAbstractBarSeries* series) : chart_(chart), series_(series) {
  series_->setLabelsVisible(false);
  // The lambda captures this, so the destructor breaks the connection before the object goes away.
  placing_ = QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] { place(); });
}

BarValueLabels::~BarValueLabels() { QObject::disconnect(placing_); }

void BarValueLabels::show(const QList<double>& values) {
  values_ = values;
  while (labels_.size() < values_.size()) {
    // Parented to the chart, so Qt deletes the items along with it.
    auto* label = new QGraphicsSimpleTextItem(chart_);
    label->setZValue(10);  // over the bars and the level markers
    labels_.append(label);
  }
  for (int i = 0; i < labels_.size(); ++i) {
    labels_[i]->setVisible(i < values_.size());
    // llround rounds halves away from zero: 2.5 shows as 3.
    if (i < values_.size()) labels_[i]->setText(QString::number(std::llround(values_[i])));
  }
  place();
}

void BarValueLabels::place() {
  const QRectF area = chart_->plotArea();
  for (int i = 0; i < values_.size(); ++i) {
    QGraphicsSimpleTextItem* label = labels_[i];
    const QSizeF size = label->boundingRect().size();
    const QPointF end = chart_->mapToPosition(QPointF(i, values_[i]), series_);
    const QPointF base = chart_->mapToPosition(QPointF(i, 0), series_);
    // A bar above the axis's top ends at the plot area's edge.
    const double top = std::max(end.y(), area.top());
    // Example: base at y 300, top at y 280 and a 14-pixel label need 14 + 4 = 18 pixels; 20 is
    // enough, so the label sits inside the bar at y 282.
    const bool fitsInside = base.y() - top >= size.height() + 2 * kGap;
    double y = fitsInside ? top + kGap : top - kGap - size.height();
    // The clamp keeps the label within the plot area, including above a bar that reaches the top.
    y = std::clamp(y, area.top(), area.bottom() - size.height());
    label->setPos(end.x() - size.width() / 2, y);
  }
}

QRectF BarValueLabels::labelRect(int index) const {
  // Indexes at or past the shown values count as missing even though hidden items remain, and give
  // an empty result.
  if (index < 0 || index >= values_.size()) return {};
  return labels_[index]->mapRectToParent(labels_[index]->boundingRect());
}

QString BarValueLabels::labelText(int index) const {
  if (index < 0 || index >= values_.size()) return {};
  return labels_[index]->text();
}

}  // namespace navk::ui
