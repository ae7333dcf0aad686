#ifndef QKL_SHARE_SCREENS_QKLACTIVITYVIEWCONTROLLER_H_
#define QKL_SHARE_SCREENS_QKLACTIVITYVIEWCONTROLLER_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "share/QKLSNSShareActivity.h"

class QPushButton;
class QScrollArea;

namespace qkl {

class QKLSNSShareCell;

// The application's share sheet: a dimmed backdrop with a bottom panel holding a row of share
// targets and a cancel button. Choosing a target performs it, calls the completion handler with
// it and slides the sheet out; cancelling (the button or a tap on the backdrop) only slides it
// out. Its creator keeps it while it is on screen.
// Main thread only.
class QKLActivityViewController : public std::enable_shared_from_this<QKLActivityViewController> {
 public:
  static constexpr int kPanelHeight = 165;
  static constexpr int kRowHeight = 115;

  QKLActivityViewController(const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& activityItems,
                            std::vector<std::shared_ptr<QKLSNSShareActivity>> applicationActivities);
  ~QKLActivityViewController();

  const std::vector<std::shared_ptr<QKLSNSShareActivity>>& items() const { return items_; }
  void setCompletionHandler(std::function<void(QKLSNSShareActivity&)> handler) {
    completionHandler_ = std::move(handler);
  }

  // Builds the sheet over `host` and slides it in.
  void presentInView(QWidget* host);
  // Slides the sheet out and removes it.
  void dismiss();
  // Chooses target `index`, as a tap on its cell does.
  void selectItem(size_t index);

  QWidget* shadowView() const { return shadowView_; }
  QWidget* contentView() const { return contentView_; }
  QScrollArea* collectionView() const { return collectionView_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  std::vector<QKLSNSShareCell*> cells() const;

 private:
  std::vector<std::shared_ptr<QKLSNSShareActivity>> items_;
  std::function<void(QKLSNSShareActivity&)> completionHandler_;
  QPointer<QWidget> shadowView_;
  QPointer<QWidget> contentView_;
  QPointer<QScrollArea> collectionView_;
  QPointer<QPushButton> cancelButton_;
};

}  // namespace qkl

#endif  // QKL_SHARE_SCREENS_QKLACTIVITYVIEWCONTROLLER_H_
