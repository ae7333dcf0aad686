/*
 * Handles the account-library error that demands a picture code. asksForPictureCode() recognizes
 * it, and presentPictureCode() shows a dialog with the picture and session found in the error,
 * handing `retry` to it as the confirm block.
 */
#include "account/screens/PictureCodePrompt.h"

#include "account/screens/AccountForm.h"
#include "account/screens/AccountServices.h"
#include "account/screens/VerCodeController.h"
#include "common/screens/StatusOverlay.h"
#include "ui/NavigationController.h"
#include "zavuzuv/QNSDKError.h"

namespace qkl {

bool asksForPictureCode(const Error& error) {
  // The domain is compared as well, because a code has meaning only within its domain.
  return error.domain == QNSDKDomain && error.code == kQNSDKErrorNeedPictureCode;
}

void presentPictureCode(ViewController& presenter, const AccountServices& services, const Error& error,
                        std::function<void(const std::string& session, const std::string& code)> retry) {
  auto navigation = services.instantiateWithNavigationBar("VerCodeController");
  auto dialog = navigation ? std::dynamic_pointer_cast<VerCodeController>(navigation->topViewController()) : nullptr;
  // Without a registry, or with another class on top, the user sees the error's own message and
  // `retry` is dropped.
  if (!dialog) {
    StatusOverlay::showError(AccountForm::libraryMessage(error));
    return;
  }
  StatusOverlay::dismiss();
  auto pictureIt = error.userInfo.find(kQNSDKValidatePicKey);
  auto sessionIt = error.userInfo.find(kQNSDKValidateSessionKey);
  // Copied out now, since `error` is only a reference and the completion below may run after it is
  // gone. A missing key gives "".
  const std::string picture = pictureIt != error.userInfo.end() ? pictureIt->second : std::string();
  const std::string session = sessionIt != error.userInfo.end() ? sessionIt->second : std::string();
  dialog->setConfirmBlock(std::move(retry));
  // Held weakly so the dialog does not keep its presenter alive; the presenter must be owned by a
  // shared_ptr, or lock() yields null and nothing is dismissed.
  std::weak_ptr<ViewController> weak = presenter.weak_from_this();
  dialog->setReturnBlock([weak] {
    if (auto self = weak.lock()) self->dismissViewController(true);
  });
  presenter.presentViewController(navigation, true, [dialog, picture, session] {
    dialog->setPicture(picture);
    dialog->setSession(session);
  });
}

}  // namespace qkl
