/*
 * Builds the one-button alert for a full photo list, taking its wording from photoLimitMessage(),
 * and presents it animated when there is a presenter.
 */
#include "common/screens/PhotoLimitAlert.h"

#include "common/PhotoPicker.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

namespace qkl {

void showPhotoLimitAlert(ViewController* presenter, int64_t maxCount) {
  if (!presenter) return;
  auto alert = AlertController::alertController("", photoLimitMessage(maxCount), AlertControllerStyle::kAlert);
  alert->addAction({"确定", AlertActionStyle::kCancel, {}});
  presenter->presentViewController(alert, true);
}

}  // namespace qkl
