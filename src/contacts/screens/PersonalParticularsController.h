/*
 * Declares a profile screen that serves its own table and takes its id by setter or route value.
 * The id must be set before the view loads, since viewDidLoad starts the request with it. The
 * views built from the profile stay null until the request completes, so callers of the accessors
 * have to expect nullptr.
 */
#ifndef QKL_CONTACTS_SCREENS_PERSONALPARTICULARSCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_PERSONALPARTICULARSCONTROLLER_H_

#include <cstdint>
#include <memory>

#include <QPointer>

#include "common/RouteValue.h"
#include "contacts/PersonalParticularsViewModel.h"
#include "contacts/screens/ContactsServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class Label;
class PersonalFooterView;

// Another user's page, from the message server's profile of the user: avatar, name and school
// line, the number when the viewer may call, the album row, and "发消息" / "打电话" as the two
// roles allow. Opened with a user id (route "user": userId, isSingleChat). Main thread only.
class PersonalParticularsController : public ViewController,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public RouteTarget {
 public:
  static constexpr const char* kPhoneIdentifier = "PersonnalPhoneCell";
  static constexpr const char* kRecordIdentifier = "PersonalRecordCell";

  explicit PersonalParticularsController(ContactsServices services) : services_(std::move(services)) {}

  int64_t userId() const { return userId_; }
  void setUserId(int64_t userId) { userId_ = userId; }
  bool isSingleChat() const { return isSingleChat_; }
  // When true, the message button pops this screen instead of opening a chat.
  void setIsSingleChat(bool single) { isSingleChat_ = single; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  TableView* tableView() const { return table_; }
  // Null until viewDidLoad makes it.
  const std::shared_ptr<PersonalParticularsViewModel>& viewModel() const { return viewModel_; }
  // nullptr until the profile is shown, and afterwards too when neither chat nor call is allowed.
  PersonalFooterView* footerView() const { return footer_; }
  Label* nameLabel() const { return nameLabel_; }
  Label* schoolLabel() const { return schoolLabel_; }
  // Called once the profile request completes; does nothing while the profile has no person.
  void setHeaderAndFooterView();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 0.1; }
  double heightForFooter(TableView&, int) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  // Row 0 is the phone row only when calls are allowed; otherwise it is the album. Reads
  // viewModel_ without a test, so it is usable only after viewDidLoad.
  bool isPhoneRow(const IndexPath& indexPath) const { return viewModel_->haveCallFeature() && indexPath.row == 0; }
  // The person inside the view model's profile, looked up on each call; may be null.
  std::shared_ptr<QKLPerson> person() const;
  void chat();
  void call();

  ContactsServices services_;
  // Also the id given to the album when the profile names no person.
  int64_t userId_ = 0;
  bool isSingleChat_ = false;
  std::shared_ptr<PersonalParticularsViewModel> viewModel_;
  // Becomes null when the table widget is destroyed, which the request's callbacks test before
  // touching it.
  QPointer<TableView> table_;
  QWidget* header_ = nullptr;
  ImageView* avatar_ = nullptr;
  Label* nameLabel_ = nullptr;
  Label* schoolLabel_ = nullptr;
  PersonalFooterView* footer_ = nullptr;
  // Holds the profile request, whose callbacks capture this. As the last member it is destroyed
  // before table_ and viewModel_.
  qkl::ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_PERSONALPARTICULARSCONTROLLER_H_
