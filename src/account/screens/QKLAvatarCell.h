#ifndef QKL_ACCOUNT_SCREENS_QKLAVATARCELL_H_
#define QKL_ACCOUNT_SCREENS_QKLAVATARCELL_H_

#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;

// One page of the login screen's avatar row: a round avatar picture, the placeholder
// "avatar_default" until (or instead of) the picture at its URL.
// Main thread only.
class QKLAvatarCell : public View {
 public:
  static constexpr int kSide = 80;

  explicit QKLAvatarCell(QWidget* parent = nullptr);

  ImageView* avatar() const { return avatar_; }
  // An empty URL shows the placeholder alone.
  void setAvatarURL(const std::string& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageView* avatar_;
  std::string url_;
  bool filled_ = false;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLAVATARCELL_H_
