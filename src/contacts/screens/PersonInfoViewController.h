/*
 * Declares a contact screen that is the data source and delegate of its own table. The caller sets
 * a person or a user id before the view loads; loadView then makes the table, and viewDidLoad
 * fills it and starts the album fetch.
 */
#ifndef QKL_CONTACTS_SCREENS_PERSONINFOVIEWCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_PERSONINFOVIEWCONTROLLER_H_

#include <cstdint>
#include <memory>

#include <QPointer>

#include "contacts/PersonInfoViewModel.h"
#include "contacts/screens/ContactsServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class Button;
class ImageView;
class Label;

// A contact's details ("详细资料") from the address book: avatar, name and note, the number for a
// teacher, the album row with the latest photos, "发消息" and, for a teacher, "打电话" (not
// recorded). Main thread only.
class PersonInfoViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kContactIdentifier = "QKLPersonInfoContactCell";
  static constexpr const char* kRecordIdentifier = "QKLPersonInfoRecordCell";

  explicit PersonInfoViewController(ContactsServices services) : services_(std::move(services)) {}

  void setPerson(std::shared_ptr<QKLPerson> person) { person_ = std::move(person); }
  const std::shared_ptr<QKLPerson>& person() const { return person_; }
  // Used for the address book lookup only when no person is set; otherwise viewDidLoad replaces it
  // with the person's id.
  void setUser_id(int64_t userId) { user_id_ = userId; }
  int64_t user_id() const { return user_id_; }
  // When true, the message button pops this screen instead of opening a chat.
  void setIsSingleChat(bool single) { isSingleChat_ = single; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // nullptr before loadView and once the table widget is destroyed.
  TableView* tableView() const { return table_; }
  Button* sendMsgBtn() const { return sendMsgBtn_; }
  Button* callPhoneBtn() const { return callPhoneBtn_; }

  // Two for every viewer; heightForRow collapses the number row for those who are not teachers.
  int numberOfRows(TableView&, int) override { return 2; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  bool viewerIsTeacher() const;

  ContactsServices services_;
  // May stay null when the address book finds nobody for user_id_.
  std::shared_ptr<QKLPerson> person_;
  int64_t user_id_ = 0;
  bool isSingleChat_ = false;
  std::shared_ptr<PersonInfoViewModel> viewModel_;
  QPointer<TableView> table_;
  // Null until viewDidLoad, hence the tests in viewDidLayoutSubviews, which keeps header and
  // footer as wide as the table.
  QWidget* header_ = nullptr;
  QWidget* footer_ = nullptr;
  ImageView* headImg_ = nullptr;
  Label* userNameLab_ = nullptr;
  Label* classNameLab_ = nullptr;
  Button* sendMsgBtn_ = nullptr;
  Button* callPhoneBtn_ = nullptr;
  // Holds the album subscription, whose callback captures this. As the last member it is destroyed
  // first, ahead of table_ and viewModel_.
  qkl::ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_PERSONINFOVIEWCONTROLLER_H_
