#ifndef QKL_ACTIVITY_SCREENS_QKLINVITECONTROLLER_H_
#define QKL_ACTIVITY_SCREENS_QKLINVITECONTROLLER_H_

#include <memory>

#include <QPointer>

#include "activity/screens/ActivityScreenServices.h"
#include "ui/Button.h"
#include "ui/ViewController.h"

class QKLShare;

namespace qkl {

class Button;

// Shown once an activity is published: invites classes and contacts through the share sheet
// with the invitation item of the publish reply; back leads past the edit form.
class QKLInviteController : public ViewController {
 public:
  explicit QKLInviteController(ActivityScreenServices services) : services_(std::move(services)) {}

  void setShare(std::shared_ptr<QKLShare> share) { share_ = std::move(share); }
  const std::shared_ptr<QKLShare>& share() const { return share_; }

  void loadView() override;
  void viewDidLoad() override;
  void inviteAction();
  // Takes the edit form out of the stack, then pops this page.
  void backAction();

  Button* inviteBtn() const { return inviteBtn_; }

 private:
  ActivityScreenServices services_;
  std::shared_ptr<QKLShare> share_;
  QPointer<Button> inviteBtn_;
  std::shared_ptr<void> shareController_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLINVITECONTROLLER_H_
