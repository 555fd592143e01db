#pragma once

#include <QFont>
#include <QList>
#include <QMetaObject>
#include <QRectF>

class QAbstractBarSeries;
class QChart;
class QGraphicsSimpleTextItem;

namespace navk::ui {

// The value of each bar of a bar series, written at the bar's end: inside the
// bar where it is tall enough to hold the text, above it where it is not, and
// always within the plot area. Qt's own series labels have one position for
// all bars and cut the text of a short bar in half at the axis.
class BarValueLabels {
 public:
  BarValueLabels(QChart* chart, QAbstractBarSeries* series);
  ~BarValueLabels();
  BarValueLabels(const BarValueLabels&) = delete;
  BarValueLabels& operator=(const BarValueLabels&) = delete;

  // Shows these values, one per bar in category order.
  void show(const QList<double>& values);
  // Places the labels again (the plot area changed).
  void place();

  // Where the label of bar `index` is, in chart coordinates; empty when none.
  QRectF labelRect(int index) const;
  QString labelText(int index) const;

 private:
  QChart* chart_;
  QAbstractBarSeries* series_;
  QList<double> values_;
  QList<QGraphicsSimpleTextItem*> labels_;  // owned by the chart
  QMetaObject::Connection placing_;
};

}  // namespace navk::ui
