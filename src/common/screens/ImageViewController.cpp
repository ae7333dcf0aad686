/*
 * Uses a black, aspect-fit image view as the screen's whole view and fills it once the view has
 * loaded. The navigation bar's button opens an action sheet, whose destructive choice leads to
 * confirmDelete().
 */
#include "common/screens/ImageViewController.h"

#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"

namespace qkl {

void ImageViewController::loadView() {
  imageView_ = new ImageView();
  imageView_->setContentMode(ContentMode::kScaleAspectFit);
  imageView_->setBackgroundColor(Qt::black);
  setView(imageView_);
}

void ImageViewController::viewDidLoad() {
  // The image reaches the view only here: a later setImageResource() changes what confirmDelete()
  // hands over, not what is shown.
  imageView_->setImage(imageResource_);
  addNavigationRightBar();
}

void ImageViewController::addNavigationRightBar() {
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("删除", [this] {
    auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The sheet may outlive this screen, so the action checks the weak pointer before using
    // `this`.
    sheet->addAction({"删除", AlertActionStyle::kDestructive, [this, weak] {
                        if (!weak.expired()) confirmDelete();
                      }});
    sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
    presentViewController(sheet, true);
  }));
}

void ImageViewController::confirmDelete() {
  if (receiveBlock_) receiveBlock_(imageResource_);
  if (NavigationController* nav = navigationController()) nav->popViewController(true);
}

}  // namespace qkl
