#ifndef QKL_NOTICES_SCREENS_QKLRECEIVERLISTVIEWCONTROLLER_H_
#define QKL_NOTICES_SCREENS_QKLRECEIVERLISTVIEWCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "common/screens/QNSegmentController.h"
#include "foundation/Disposable.h"
#include "notices/QKLReceiverListViewModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "ui/Label.h"

namespace qkl {

struct BarButtonItem;

// The receivers of a school notice on two pages, "选择教职工" and "选择班级", each a person picker
// over copies of the school's receiver list; the count of both choices under them. "完成" hands
// back both pages' choices and whether each page is chosen whole, then closes the chooser; it is
// enabled once the lists have loaded. Going back hands nothing back.
// Main thread only.
class QKLReceiverListViewController : public QNSegmentController {
 public:
  using Members = NoticeScreenServices::Members;
  // (staff chosen, classes chosen, all staff, all classes)
  using Finished = std::function<void(const Members&, const Members&, bool, bool)>;

  static std::shared_ptr<QKLReceiverListViewController> instantiate(const NoticeScreenServices& services);

  void setFinishedSelectedReceivers(Finished block) { finishedSelectedReceivers_ = std::move(block); }
  void setAlreadySelectedMembers(Members members);
  // Hands the lists to the pages and marks the members chosen before.
  void setViewControllers();
  void updateSelectedCountlabel();
  void finish();

  const std::shared_ptr<QKLReceiverListViewModel>& viewModel() const { return viewModel_; }
  int64_t selectedStaffCount() const { return selectedStaffCount_; }
  int64_t selectedClassesCount() const { return selectedClassesCount_; }
  Label* selectedCountlabel() const { return selectedCountlabel_; }
  const std::shared_ptr<BarButtonItem>& doneButton() const { return doneButton_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 protected:
  CollectionViewCell* makeBarItem(int index) override;
  void pageShown(int index) override { colourTitles(); }

 private:
  QKLReceiverListViewController(const NoticeScreenServices& services, std::vector<NoticeScreenServices::PersonPage> pages);
  void colourTitles();
  void setDoneEnabled(bool enabled);

  std::vector<NoticeScreenServices::PersonPage> pages_;
  std::shared_ptr<QKLReceiverListViewModel> viewModel_;
  Finished finishedSelectedReceivers_;
  Members alreadySelectedMembers_;
  int64_t selectedStaffCount_ = 0;
  int64_t selectedClassesCount_ = 0;
  QPointer<Label> selectedCountlabel_;
  std::shared_ptr<BarButtonItem> doneButton_;
  std::vector<std::shared_ptr<BarButtonItem>> doneItems_;
  ScopedDisposable subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_QKLRECEIVERLISTVIEWCONTROLLER_H_
