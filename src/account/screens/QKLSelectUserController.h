#ifndef QKL_ACCOUNT_SCREENS_QKLSELECTUSERCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLSELECTUSERCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLSelectUserViewModel;

namespace qkl {

// The accounts bound to one mobile number, from which the user picks the one whose password is
// forgotten; the choice opens the new-password screen with the list's verification.
// Main thread only.
class QKLSelectUserController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit QKLSelectUserController(AccountServices services) : services_(std::move(services)) {}

  static constexpr const char* kHeader = "该手机绑定了多个帐号，请选择忘记密码帐号：";

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int64_t actionID() const { return actionID_; }
  void setActionID(int64_t v) { actionID_ = v; }
  const std::string& verifyCode() const { return verifyCode_; }
  void setVerifyCode(std::string v) { verifyCode_ = std::move(v); }
  int32_t changeType() const { return changeType_; }
  void setChangeType(int32_t v) { changeType_ = v; }
  const std::string& tel() const { return tel_; }
  void setTel(std::string v) { tel_ = std::move(v); }

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLSelectUserViewModel>& viewModel() const { return viewModel_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  std::string titleForHeader(TableView& table, int section) override;
  double heightForHeader(TableView&, int) override { return 43; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  AccountServices services_;
  std::shared_ptr<QKLSelectUserViewModel> viewModel_;
  QPointer<TableView> table_;
  int64_t actionID_ = 0;
  std::string verifyCode_;
  // A password change unless the opener says otherwise.
  int32_t changeType_ = 1;
  std::string tel_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLSELECTUSERCONTROLLER_H_
