#ifndef QKL_ACCOUNT_SCREENS_VERCODECONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_VERCODECONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"
#include "ui/Button.h"
#include "ui/TextField.h"

class ZAVuzuv;

namespace qkl {

class HttpTask;

// The picture verification-code dialog: shows the account service's picture, takes the typed
// characters, fetches a new picture when the picture is tapped, and hands the picture session
// with the typed code to the presenting screen, which repeats its request and dismisses the
// dialog. It sends nothing to the service but the request for a new picture.
// Main thread only.
class VerCodeController : public ViewController {
 public:
  using ConfirmBlock = std::function<void(const std::string& session, const std::string& code)>;

  // `sdk` nullptr: the running core's account library. Held weakly: its owner (the core) keeps
  // it; once it is gone the screen fetches no picture.
  explicit VerCodeController(AccountServices services);
  ~VerCodeController() override;

  void loadView() override;
  void viewDidLoad() override;

  // The picture on show (PNG or JPEG bytes) and the session it belongs to.
  void setPicture(const std::string& bytes);
  const std::string& session() const { return session_; }
  void setSession(std::string session) { session_ = std::move(session); }
  void setConfirmBlock(ConfirmBlock block) { confirmBlock_ = std::move(block); }
  void setReturnBlock(std::function<void()> block) { returnBlock_ = std::move(block); }

  // Runs the confirm block with the session and the typed code; nothing without one.
  void confirm();
  // Runs the return block; nothing without one.
  void returnAction();
  // Asks the account library for a new picture of the current session.
  void touchedEvent();

  Button* codeImage() const { return codeImage_; }
  TextField* code() const { return code_; }
  Button* confirmButton() const { return confirmButton_; }
  Button* returnButton() const { return returnButton_; }

 private:
  AccountServices services_;
  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  QPointer<Button> codeImage_;
  QPointer<TextField> code_;
  QPointer<Button> confirmButton_;
  QPointer<Button> returnButton_;
  std::string session_;
  std::shared_ptr<HttpTask> dataTask_;
  ConfirmBlock confirmBlock_;
  std::function<void()> returnBlock_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_VERCODECONTROLLER_H_
