#ifndef QKL_NEWS_SCREENS_QKLNEWSLISTCONTAINERCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLNEWSLISTCONTAINERCONTROLLER_H_

#include <cstdint>
#include <memory>

#include "common/ReactiveViewModel.h"
#include "common/RouteValue.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/ViewController.h"

namespace qkl {

class QKLNewsListController;

// The news screen: one embedded news list of its category (none: the visitor's home list or all
// news), with the collected list ("收藏") and the question to the editors ("提问") on the right of
// its bar unless hideRightNavigationItems. The visitor's first tab, and the "newsList" route.
// Main thread only.
class QKLNewsListContainerController : public ViewController, public RouteTarget {
 public:
  static constexpr const char* kCollectedTitle = "收藏";
  static constexpr const char* kAskTitle = "提问";

  explicit QKLNewsListContainerController(NewsScreenServices services);

  int64_t categoryId() const { return categoryId_; }
  void setCategoryId(int64_t id) { categoryId_ = id; }
  bool hideRightNavigationItems() const { return hideRightNavigationItems_; }
  void setHideRightNavigationItems(bool hide) { hideRightNavigationItems_ = hide; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  const std::shared_ptr<QKLNewsListController>& list() const { return list_; }
  // The bar's actions: the collected list, and the question to the editors.
  void showCollectedList();
  void showFeedback();

 private:
  class ViewModel : public ReactiveViewModel {};

  NewsScreenServices services_;
  int64_t categoryId_ = 0;
  bool hideRightNavigationItems_ = false;
  std::shared_ptr<QKLNewsListController> list_;
  std::shared_ptr<ViewModel> viewModel_;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSLISTCONTAINERCONTROLLER_H_
