#ifndef QKL_NOTICES_SCREENS_QKLSCHOOLNOTICECONTROLLER_H_
#define QKL_NOTICES_SCREENS_QKLSCHOOLNOTICECONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>

#include "common/screens/PagedListControls.h"
#include "common/screens/QKLPayGuide.h"
#include "foundation/Disposable.h"
#include "notices/QKLUnifiedNoticeViewModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// The one list of notices: class and school notices together, or in the unchecked variant only
// the user's unconfirmed ones. Loads its first page once it first shows, then on a pull, a
// scroll to the end and a purchase; confirms, deletes, opens read status, attachments and the
// tip, and shows the buy guide while the paid service is not opened. A first page clears the
// first tab's notice counts.
// Main thread only.
class QKLSchoolNoticeController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kGuideKey = "noticeController_title";
  static constexpr const char* kGuideVersion = "4.1.0";

  static std::shared_ptr<QKLSchoolNoticeController> instantiate(NoticeScreenServices services);
  static std::shared_ptr<QKLSchoolNoticeController> instantiateWithUnchecked(bool unchecked, NoticeScreenServices services);
  ~QKLSchoolNoticeController() override;

  const std::shared_ptr<QKLUnifiedNoticeViewModel>& viewModel() const { return viewModel_; }
  bool isMyUnchecked() const { return isMyUnchecked_; }
  QKLPayGuide* guide() const { return guide_; }
  TableView* tableView() const { return table_; }
  void setDidConfirmNotice(std::function<void(std::shared_ptr<QKLNoticeCellModel>)> block) {
    didConfirmNotice_ = std::move(block);
  }

  void removeGuideView();
  void setRightNavButton();
  void showEmptyView();
  void showFeatureGuideViewIfNeed();
  // The pull and load-more controls (what a pull and a scroll to the end start).
  PagedListControls* paging() const { return paging_.get(); }

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  QKLSchoolNoticeController(bool unchecked, NoticeScreenServices services);
  void fetchCompleted(bool more);
  void reloadRows();
  void openComposer();
  void confirm(const std::shared_ptr<QKLNoticeCellModel>& row, int64_t style);
  void remove(const std::shared_ptr<QKLNoticeCellModel>& row);
  void push(std::shared_ptr<ViewController> screen);
  std::string pageEventId() const;

  const NoticeScreenServices services_;
  const bool isMyUnchecked_;
  std::shared_ptr<QKLUnifiedNoticeViewModel> viewModel_;
  bool updated_ = false;
  bool serviceBuySuccess_ = false;
  QPointer<QKLPayGuide> guide_;
  QPointer<TableView> table_;
  std::function<void(std::shared_ptr<QKLNoticeCellModel>)> didConfirmNotice_;
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
  std::unique_ptr<PagedListControls> paging_;
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_QKLSCHOOLNOTICECONTROLLER_H_
