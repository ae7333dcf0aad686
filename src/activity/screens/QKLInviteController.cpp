/*
 * Shows the page that follows a published activity, with a button that opens the share sheet and a
 * back button of its own. loadView builds the fixed layout, and viewDidLoad connects the two
 * buttons to inviteAction and backAction through a weak token, so a late tap does nothing.
 */
#include "activity/screens/QKLInviteController.h"

#include <algorithm>

#include "activity/screens/QKLActivityEditController.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

void QKLInviteController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(Qt::white);
  auto* done = new Label(root);
  done->setTextFont(systemFont(20));
  done->setTextColor(colorWithRGB(0x39B54A));
  done->setTextAlignment(Qt::AlignCenter);
  done->setText(std::string("活动发布成功"));
  done->setGeometry(0, 80, 375, 30);
  auto* hint = new Label(root);
  hint->setTextFont(systemFont(14));
  hint->setTextColor(colorWithRGB(0x666666));
  hint->setTextAlignment(Qt::AlignCenter);
  hint->setText(std::string("邀请班级和好友一起参加吧"));
  hint->setGeometry(0, 120, 375, 24);
  inviteBtn_ = new Button(root);
  inviteBtn_->setTitle("邀请参加");
  inviteBtn_->setTitleFont(systemFont(16));
  inviteBtn_->setTitleColor(Qt::white);
  inviteBtn_->setBackgroundColor(colorWithRGB(0x39B54A));
  // Half of the button's height of 44, which makes its ends round.
  inviteBtn_->setCornerRadius(22);
  inviteBtn_->setAccessibleName("邀请参加");
  // Centred for a width of 375: 40 + 295 + 40.
  inviteBtn_->setGeometry(40, 180, 295, 44);
  setView(root);
}

void QKLInviteController::viewDidLoad() {
  setTitle("活动发布成功");
  std::weak_ptr<bool> alive = alive_;
  inviteBtn_->setTapAction([this, alive] {
    if (!alive.expired()) inviteAction();
  });
  auto back = BarButtonItem::withTitle("返回", [this, alive] {
    if (!alive.expired()) backAction();
  });
  // The standard back button would pop straight to the edit form, so it is hidden and leaving goes
  // through backAction.
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setLeftBarButtonItem(back);
}

void QKLInviteController::inviteAction() {
  services_.model.record("activityShare_page_share_clicked");
  if (!services_.presentShare || !share_) return;
  QWidget* host = navigationController() ? navigationController()->view() : view();
  // Copied so that the callback can record a choice without needing this controller.
  ActivityServices model = services_.model;
  // The result is kept in a member so that this page shares ownership of it; another tap replaces
  // it.
  shareController_ = services_.presentShare(share_, true, host, [model](const std::string& target) {
    if (target == "班级圈" || target == "微信" || target == "朋友圈" || target == "QQ" || target == "QQ空间") {
      model.record("news_detail_page_share_item_clicked", {{"type:", target}});
    }
  });
}

void QKLInviteController::backAction() {
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  std::vector<std::shared_ptr<ViewController>> stack = navigation->viewControllers();
  auto edit = std::find_if(stack.begin(), stack.end(), [](const std::shared_ptr<ViewController>& screen) {
    return dynamic_cast<QKLActivityEditController*>(screen.get()) != nullptr;
  });
  if (edit != stack.end()) {
    stack.erase(edit);
    // Swapped without animation so that just the pop below is seen: list, edit, invite becomes
    // list, invite, and the pop then shows the list.
    navigation->setViewControllers(stack, false);
  }
  navigation->popViewController(true);
}

}  // namespace qkl
