#ifndef QKL_CHAT_SCREENS_QKLGROUPINFOVIEWCONTROLLER_H_
#define QKL_CHAT_SCREENS_QKLGROUPINFOVIEWCONTROLLER_H_

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "chat/QKLGroupInfoViewModel.h"
#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "ui/ViewController.h"

namespace qkl {

class QKLGroupInfoCollectionViewCell;
class QKLGroupInfoHeader;
class ScrollView;

// The information of a group chat: its name and head count, then its teachers ("老师") and
// everybody else ("家长"), each member's avatar opening the member's page. Loaded once, under the
// progress overlay; the member fetch's error is shown there.
// Main thread only.
class QKLGroupInfoViewController : public ViewController, public RouteTarget {
 public:
  explicit QKLGroupInfoViewController(QKLGroupInfoViewModel::Services services);
  ~QKLGroupInfoViewController() override;

  void setGroupId(std::string groupId) { groupId_ = std::move(groupId); }
  void setGroupTitle(std::string title) { groupTitle_ = std::move(title); }
  const std::string& groupId() const { return groupId_; }
  const std::string& groupTitle() const { return groupTitle_; }
  // "groupId" and "groupTitle".
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Leaving before the members came takes the loading overlay along; their answer then shows no
  // error over the next screen.
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  const std::shared_ptr<QKLGroupInfoViewModel>& viewModel() const { return viewModel_; }
  const std::vector<QPointer<QKLGroupInfoHeader>>& headers() const { return headers_; }
  const std::vector<QPointer<QKLGroupInfoCollectionViewCell>>& cells() const { return cells_; }

 private:
  void reloadData();
  void layoutGrid();

  QKLGroupInfoViewModel::Services services_;
  std::string groupId_;
  std::string groupTitle_;
  std::shared_ptr<QKLGroupInfoViewModel> viewModel_;
  QPointer<ScrollView> scroll_;
  std::vector<QPointer<QKLGroupInfoHeader>> headers_;
  std::vector<QPointer<QKLGroupInfoCollectionViewCell>> cells_;
  void endLoading();

  ScopedDisposable loads_;
  bool loadingShown_ = false;  // this screen's "正在加载..." is up
  bool left_ = false;          // between leaving and coming back
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLGROUPINFOVIEWCONTROLLER_H_
