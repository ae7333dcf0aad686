#ifndef QKL_PROFILE_SCREENS_QKLLOGOUTFOOTERVIEW_H_
#define QKL_PROFILE_SCREENS_QKLLOGOUTFOOTERVIEW_H_

#include <QPointer>

#include "ui/Button.h"
#include "ui/View.h"

namespace qkl {

// The own details' table footer: one wide red "退出登录" button across the footer.
// Main thread only.
class QKLLogoutFooterView : public View {
  Q_OBJECT

 public:
  explicit QKLLogoutFooterView(QWidget* parent = nullptr);

  Button* logoutButton() const { return logoutButton_; }
  void setLogoutButton(Button* button) { logoutButton_ = button; }

 protected:
  void layoutSubviews() override;

 private:
  QPointer<Button> logoutButton_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_QKLLOGOUTFOOTERVIEW_H_
