#ifndef QKL_COMMON_SCREENS_FEATUREGUIDEVIEW_H_
#define QKL_COMMON_SCREENS_FEATUREGUIDEVIEW_H_

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/View.h"

namespace qkl {

class Button;
class UserDefaults;

// One step of a feature guide: the place it points at, a picture that explains it and the title
// of the button that goes on.
struct FeatureGuideItem {
  // What the step points at: `focusView` while it exists (its bounds, in the host's terms), else
  // `focusRect` in the host's coordinates.
  QPointer<QWidget> focusView;
  QRectF focusRect;
  double focusCornerRadius = 0;
  // Applied to the focus rectangle as UIKit does: positive values shrink it, negative grow it.
  EdgeInsets focusInsets;
  // An image name of the bundle; a trailing ".png" is allowed. Empty or unknown: no picture.
  std::string introduce;
  QString actionTitle;

  static FeatureGuideItem withView(QWidget* view, double cornerRadius, EdgeInsets insets, std::string introduce,
                                   QString actionTitle);
  static FeatureGuideItem withRect(QRectF rect, double cornerRadius, EdgeInsets insets, std::string introduce,
                                   QString actionTitle);
};

// The one-time overlay that dims a view except for a rounded hole around a control and explains
// the control with a picture and a button. A guide is known by a key and a version and shows
// once for each pair on this machine, whichever screen shows it; the shown pairs live in the user
// defaults. Its steps show one after another; the button (or a tap anywhere on the overlay)
// goes on, and the last step removes the overlay. The overlay follows the size of its host.
// Main thread only.
class FeatureGuideView : public View {
  Q_OBJECT

 public:
  // The user-defaults key that lists the versions of guide `key` already shown.
  static std::string defaultsKey(const std::string& key);

  static bool hasShownFeatureGuide(const UserDefaults& defaults, const std::string& key, const std::string& version);
  // Records the pair as shown (the guide then never shows again).
  static void setShownFeatureGuide(UserDefaults& defaults, const std::string& key, const std::string& version);

  // Shows `items` over `host` and records the pair as shown, unless it was shown before, there
  // are no items or no host. Returns the overlay, or nullptr when nothing was shown.
  // REQUIRES: `defaults` outlives the call only (it is not kept).
  static FeatureGuideView* showGuideViewWithItems(std::vector<FeatureGuideItem> items, QWidget* host,
                                                  const std::string& key, const std::string& version,
                                                  UserDefaults& defaults);

  // Removes every guide shown over `host` (a screen that goes away takes its guide along). It is
  // not an error if there is none.
  static void dismissFeatureGuideViewOnView(QWidget* host);
  // The guide over `host`, or nullptr.
  static FeatureGuideView* guideOnView(QWidget* host);

  int currentIndex() const { return index_; }
  int itemCount() const { return static_cast<int>(items_.size()); }
  // Where the current step's hole, picture and button are, in the overlay's coordinates.
  QRectF focusRect() const;
  QRectF introduceRect() const { return introduceRect_; }
  Button* actionButton() const { return actionButton_; }

  // Goes to the next step; after the last it removes the overlay.
  void showNext();
  // Runs once, when the overlay is removed for any reason.
  void setDismissBlock(std::function<void()> block) { dismissBlock_ = std::move(block); }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FeatureGuideView(std::vector<FeatureGuideItem> items, QWidget* host);
  void showItem();
  void dismiss();

  std::vector<FeatureGuideItem> items_;
  int index_ = 0;
  QRectF introduceRect_;
  Button* actionButton_ = nullptr;
  std::function<void()> dismissBlock_;
  bool dismissed_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FEATUREGUIDEVIEW_H_
