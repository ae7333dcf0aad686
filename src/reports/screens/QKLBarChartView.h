#ifndef QKL_REPORTS_SCREENS_QKLBARCHARTVIEW_H_
#define QKL_REPORTS_SCREENS_QKLBARCHARTVIEW_H_

#include "reports/BarChart.h"
#include "ui/View.h"

namespace qkl {

// A bar chart: per x label one bar of each series side by side over the label, in the series'
// colours. Nothing on it takes touches. Main thread only.
class QKLBarChartView : public View {
 public:
  explicit QKLBarChartView(QWidget* parent = nullptr);
  void setData(BarChartData data);
  const BarChartData& data() const { return data_; }
  // The layout of the current size, as painted.
  BarChartLayout layout() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BarChartData data_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLBARCHARTVIEW_H_
