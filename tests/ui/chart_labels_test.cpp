/*
 * Checks that the bar value labels of SumChart and MaxChart stay readable. For each bar,
 * expectReadable maps the bar's end and base into pixel positions and compares them with the
 * label's rectangle and the plot area. The label must show the value as a whole number. It must
 * sit inside a bar tall enough to hold it, or above a shorter one.
 */
#include <QChart>
#include <array>

#include "ui/charts.h"

#include <gtest/gtest.h>

namespace navk::test {
namespace {

// Value labels are readable on every bar height: whole inside the plot area,
// inside the bar's end where the bar holds the text, just above it where not.
struct BarCase {
  const char* name;
  double value;
};

// Qt's y grows downwards, so base.y() is at or below the bar end and their difference is the bar's
// height in pixels.
void expectReadable(const ui::BarValueLabels& labels, int index, QChart* chart, double value) {
  const QRectF label = labels.labelRect(index);
  const QRectF area = chart->plotArea();
  ASSERT_FALSE(label.isEmpty());
  EXPECT_TRUE(area.contains(label)) << "label " << index << " at y " << label.top() << ".." << label.bottom()
                                    << " outside the plot area " << area.top() << ".." << area.bottom();
  EXPECT_EQ(labels.labelText(index), QString::number(static_cast<long long>(value)));
  const QPointF barEnd = chart->mapToPosition(QPointF(index, value));
  const QPointF base = chart->mapToPosition(QPointF(index, 0));
  EXPECT_NEAR(label.center().x(), barEnd.x(), 1.0) << "centred on its bar";
  // A bar whose end maps above the plot area is measured from the area's top instead.
  const double endY = std::max(barEnd.y(), area.top());
  // A bar holds its label when it is at least the label's height plus 4 pixels tall; a label 14
  // pixels high needs an 18-pixel bar.
  if (base.y() - endY >= label.height() + 4) {
    EXPECT_GE(label.top(), endY) << "inside a bar that holds it";
  } else {
    EXPECT_LE(label.bottom(), endY) << "above a bar too short to hold it";
  }
}

TEST(ChartLabels, SumChartLabelIsReadableOnEveryBarHeight) {
  ui::SumChart chart(nullptr);
  chart.resize(233, 521);
  chart.show();
  for (double v : {0.0, 22.0, 63.0, 200.0, 1200.0, 2399.0, 2400.0, 3000.0}) {
    SCOPED_TRACE(v);
    chart.update(static_cast<unsigned>(v), false, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    expectReadable(chart.valueLabels(), 0, chart.chart(), v);
  }
}

TEST(ChartLabels, MaxChartLabelsAreReadableWhenShortAndTallBarsMeet) {
  ui::MaxChart chart(nullptr);
  chart.resize(489, 329);
  chart.show();
  // Each row mixes short and tall bars in one chart, such as 0 beside 799.
  const double cases[][3] = {{22, 25, 27}, {0, 799, 12}, {800, 400, 5}, {900, 1, 63}};
  for (const auto& c : cases) {
    chart.update(static_cast<unsigned>(c[0]), static_cast<unsigned>(c[1]), static_cast<unsigned>(c[2]));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(c[i]));
      expectReadable(chart.valueLabels(), i, chart.chart(), c[i]);
    }
  }
}

TEST(ChartLabels, LabelsFollowTheChartWhenItIsResized) {
  ui::MaxChart chart(nullptr);
  chart.resize(489, 329);
  chart.show();
  chart.update(22, 400, 790);
  // The chart is resized after the update, so the labels must move with the new plot area.
  chart.resize(300, 200);
  for (int i = 0; i < 3; ++i) expectReadable(chart.valueLabels(), i, chart.chart(), std::array{22.0, 400.0, 790.0}[i]);
}

}  // namespace
}  // namespace navk::test
