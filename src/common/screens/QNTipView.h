#ifndef QKL_COMMON_SCREENS_QNTIPVIEW_H_
#define QKL_COMMON_SCREENS_QNTIPVIEW_H_

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "common/screens/QNLoadingLabel.h"
#include "common/screens/SizeFitLabel.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/View.h"

namespace qkl {

// The overlay of a list's non-content states: a picture, a text, a second text, a loading line
// and an action button, stacked in the middle (never lower than 90 points from the top). Views
// are made on first use and dropped by prepareForReuse(); setting the data does not lay the
// view out (callers call setNeedsLayout()). Hosts show it through the functions of ViewTips.h.
// Main thread only.
class QNTipView : public View {
  Q_OBJECT

 public:
  explicit QNTipView(QWidget* parent = nullptr);

  std::optional<QString> tip;
  std::optional<QString> subTip;
  Image image;
  std::optional<QString> loadingText;
  bool loading = false;

  SizeFitLabel* tipLabel();
  SizeFitLabel* subLabel();
  ImageView* imageView();
  QNLoadingLabel* loadingLabel();
  Button* actionButton() const { return actionButton_; }

  // With both a title and a handler: an action button ("btn_bg" background, white 15-point
  // title) that runs the handler when tapped. Otherwise removes the button.
  void setActionTitle(const std::optional<QString>& title, std::function<void()> handler);
  // Drops the labels, the image view and the button; the data stays.
  void prepareForReuse();
  // The views to show, in order: image, tip, sub tip, loading line, button.
  std::vector<QWidget*> layoutViews();

 protected:
  void layoutSubviews() override;

 private:
  SizeFitLabel* tipLabel_ = nullptr;
  SizeFitLabel* subLabel_ = nullptr;
  ImageView* imageView_ = nullptr;
  QNLoadingLabel* loadingLabel_ = nullptr;
  Button* actionButton_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QNTIPVIEW_H_
