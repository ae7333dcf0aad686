#ifndef QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCONTROLLER_H_
#define QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RouteValue.h"
#include "common/screens/AddImageView.h"
#include "foundation/Disposable.h"
#include "notices/QKLSendNotificationViewModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "storage/DraftManager.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

struct BarButtonItem;

// Where a teacher or a school's staff member writes homework (kind 0), a school notice (1) or a
// class notice (2): the receivers, the text with up to three photos and the confirmation switch,
// published through the composer's model. An unsent text and its photos stay as a draft of the
// kind while the screen is out of view; a published item closes the screen and drops the draft.
// The kind arrives as the route value "notificationType" before the view loads.
// Main thread only.
class QKLSendNotificationController : public ViewController,
                                      public RouteTarget,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public AddImageViewDelegate {
 public:
  static constexpr int64_t kMaxPhotos = 3;
  static constexpr int kMaxCharacters = 501;

  static std::shared_ptr<QKLSendNotificationController> instantiate(NoticeScreenServices services);
  ~QKLSendNotificationController() override;

  int64_t notificationType() const { return notificationType_; }
  void setNotificationType(int64_t type) { notificationType_ = type; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  // "Homework", "School" or "Class"; empty for any other kind.
  std::string getNotificationType() const;
  void removeDraft();

  const std::shared_ptr<QKLSendNotificationViewModel>& viewModel() const { return viewModel_; }
  const std::vector<std::filesystem::path>& assets() const { return assets_; }
  TableView* tableView() const { return table_; }
  TextView* textView() const { return textView_; }
  AddImageView* addImageView() const { return addImageView_; }
  Switch* parentsHelpSwitchBtn() const { return parentsHelpSwitchBtn_; }
  Label* tipLabel() const { return tipLabel_; }
  const std::shared_ptr<BarButtonItem>& sendButton() const { return sendButton_; }
  bool isAfterSave() const { return isAfterSave_; }

  // The send button's action.
  void send();
  // Adds picked photo files as the photo library hands them back: those not held yet, in order,
  // while there is room.
  void addPhotos(const std::vector<std::filesystem::path>& photos);
  // Whether an edit replacing `length` characters at `location` by `replacement` is taken.
  bool shouldChangeText(int location, int length, const QString& replacement);

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  void didScroll(TableView& table) override;

  void addImageViewSelected() override;
  void addImageViewClicked(int64_t index) override;
  void addImageView(AddImageView& view, int64_t deletedForIndex) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLSendNotificationController(NoticeScreenServices services);
  void receiversLoaded();
  void restoreDraft();
  void refillStrip();
  void showAlert(const std::string& title, const std::string& message, const std::string& button,
                 std::function<void()> dismissed = {});
  void openReceiverChooser();
  void updateSendButton(bool enabled);
  void pop();
  std::string currentText() const;

  const NoticeScreenServices services_;
  int64_t notificationType_ = QKLSendNotificationViewModel::kHomework;
  std::shared_ptr<QKLSendNotificationViewModel> viewModel_;
  std::unique_ptr<DraftManager> drafts_;
  std::vector<std::filesystem::path> assets_;
  std::optional<DraftManager::Draft> draft_;
  bool isAfterSave_ = false;
  bool sending_ = false;
  std::string text_;  // the text row's text, kept across the row's rebuilds
  bool textFilled_ = false;
  bool switchOn_ = false;
  QPointer<TableView> table_;
  QPointer<TextView> textView_;
  QPointer<AddImageView> addImageView_;
  QPointer<Switch> parentsHelpSwitchBtn_;
  QPointer<Label> tipLabel_;
  std::shared_ptr<BarButtonItem> sendButton_;
  std::vector<std::shared_ptr<BarButtonItem>> sendItems_;
  ScopedDisposable subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCONTROLLER_H_
