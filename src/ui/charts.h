#pragma once

#include <QChartView>
#include <QColor>
#include <memory>
#include <optional>

#include "ui/bar_value_labels.h"

class QBarSeries;
class QBarSet;
class QLineSeries;

namespace navk::ui {

// The sum chart (Chart1): one bar with the compensated sum, coloured by the
// output state, and up to four short horizontal level markers.
class SumChart : public QChartView {
  Q_OBJECT
 public:
  explicit SumChart(QWidget* parent);

  // Levels at 0xFFFF are "no value" and are not drawn.
  void update(unsigned sum, bool outputOn, unsigned level0, unsigned level1, unsigned reference0,
              unsigned reference1);

  std::optional<double> barValue() const;
  QColor barColor() const;
  // The marker of a level series ("Series2".."Series5"), if drawn.
  std::optional<double> levelValue(const QString& seriesName) const;
  const BarValueLabels& valueLabels() const { return *labels_; }

 private:
  QBarSeries* bars_;
  std::unique_ptr<BarValueLabels> labels_;
  QBarSet* sumSet_ = nullptr;
  QLineSeries* series2_;
  QLineSeries* series3_;
  QLineSeries* series4_;
  QLineSeries* series5_;
};

// The maximum chart (Chart2): three teal bars for Max0..Max2.
class MaxChart : public QChartView {
  Q_OBJECT
 public:
  explicit MaxChart(QWidget* parent);
  void update(unsigned max0, unsigned max1, unsigned max2);
  std::optional<double> barValue(int index) const;
  const BarValueLabels& valueLabels() const { return *labels_; }

 private:
  QBarSeries* bars_;
  std::unique_ptr<BarValueLabels> labels_;
  QBarSet* set_ = nullptr;
};

}  // namespace navk::ui
