#ifndef QKL_UI_ACTIVITYINDICATORVIEW_H_
#define QKL_UI_ACTIVITYINDICATORVIEW_H_

#include <QTimer>

#include "ui/View.h"

namespace qkl {

enum class ActivityIndicatorStyle { kGray, kWhite, kWhiteLarge };

// The spinning wheel of twelve spokes: 20 points (37 for the large style), hidden while stopped
// unless told otherwise.
// Main thread only.
class ActivityIndicatorView : public View {
  Q_OBJECT

 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::kGray,
                                 QWidget* parent = nullptr);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_.isActive(); }
  // Default: true.
  void setHidesWhenStopped(bool hides);
  void setColor(const QColor& color);

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ActivityIndicatorStyle style_;
  QColor color_;
  QTimer timer_;
  int step_ = 0;
  bool hidesWhenStopped_ = true;
};

}  // namespace qkl

#endif  // QKL_UI_ACTIVITYINDICATORVIEW_H_
