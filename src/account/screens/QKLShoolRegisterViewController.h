#ifndef QKL_ACCOUNT_SCREENS_QKLSHOOLREGISTERVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLSHOOLREGISTERVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLSchoolRegisterViewModel;

namespace qkl {

class FeedbackClient;
class QKLAttributedLabel;

// A school's application to use the service: its name, a contact person and phone and the
// applicant's role go to the feedback service as one message; the screen closes 2 s after.
// Main thread only.
class QKLShoolRegisterViewController : public ViewController {
 public:
  // `feedback` nullptr: the shared feedback client.
  explicit QKLShoolRegisterViewController(AccountServices services);
  ~QKLShoolRegisterViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // 3 to 20 characters, none of # $ % ^ & * ~ . and the grave accent.
  static bool isvalidateSchoolName(const std::string& text);
  // 1 to 15 ASCII digits.
  static bool isValidatePhone(const std::string& text);

  void confirmAction();

  TextField* schoolNameTextField() const { return schoolNameTextField_; }
  TextField* nameTextField() const { return nameTextField_; }
  TextField* phoneTextField() const { return phoneTextField_; }
  Button* role1() const { return role1_; }
  Button* role2() const { return role2_; }
  Button* confirmButton() const { return confirmButton_; }

 private:
  AccountServices services_;
  void updateConfirmButton();
  std::string roleText() const;

  std::shared_ptr<FeedbackClient> feedback_;
  std::shared_ptr<QKLSchoolRegisterViewModel> viewModel_;
  QPointer<TextField> schoolNameTextField_;
  QPointer<TextField> nameTextField_;
  QPointer<TextField> phoneTextField_;
  QPointer<Button> role1_;
  QPointer<Button> role2_;
  QPointer<Button> confirmButton_;
  QPointer<QKLAttributedLabel> tipLabel_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLSHOOLREGISTERVIEWCONTROLLER_H_
