#ifndef QKL_COMMON_SCREENS_QKLAVATAR_H_
#define QKL_COMMON_SCREENS_QKLAVATAR_H_

#include <optional>
#include <string>

#include "ui/ImageView.h"

namespace qkl {

// An avatar that opens its user's link when tapped, through the shared LinkNavigator. A tap in
// the class circle or a feed detail records "30000_05", in the session list "20000_08"; the
// link opens with or without a screen around the avatar. Rows replace the link on every fill.
// Main thread only.
class QKLAvatar : public ImageView {
  Q_OBJECT

 public:
  explicit QKLAvatar(QWidget* parent = nullptr);

  const std::optional<std::string>& userLink() const { return userLink_; }
  void setUserLink(std::optional<std::string> link) { userLink_ = std::move(link); }

  // What a tap does (the mouse release of a tap calls it).
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<std::string> userLink_;
  bool pressed_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLAVATAR_H_
