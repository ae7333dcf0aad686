#ifndef QKL_CIRCLE_SCREENS_QKLFEEDDETAILCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_QKLFEEDDETAILCONTROLLER_H_

#include <memory>

#include "circle/QKLFeedDetailViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/FeedTableController.h"
#include "common/RouteValue.h"
#include "foundation/Disposable.h"

namespace qkl {

// "详情": one post with all its comments, loaded again each time the screen shows and on a pull.
// It closes itself once the server has deleted the post. Takes the route value "feedId".
// Main thread only.
class QKLFeedDetailController : public FeedTableController, public RouteTarget, public FeedLayoutManagerDelegate {
 public:
  explicit QKLFeedDetailController(CircleScreenServices services, int64_t feedId = 0);
  ~QKLFeedDetailController() override;

  void setRouteValue(const std::string& name, const RouteValue& value) override;
  const std::shared_ptr<QKLFeedDetailViewModel>& viewModel() const { return viewModel_; }
  FeedActionViewModel* feedActionViewModel() override { return viewModel_.get(); }
  void deleteFeed() override;
  // Loads the post again as a pull does.
  void refresh();

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void show();
  void fetch();

  const CircleScreenServices services_;
  int64_t feedId_ = 0;
  std::shared_ptr<QKLFeedDetailViewModel> viewModel_;
  std::shared_ptr<FeedLayoutManager> layout_;
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_QKLFEEDDETAILCONTROLLER_H_
