#ifndef QKL_NEWS_SCREENS_QKLCOMMENTCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLCOMMENTCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "news/QKLNewsViewModel.h"
#include "news/screens/NewsCommentBar.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/Button.h"
#include "ui/View.h"
#include "ui/ViewController.h"

class QKLNews;

namespace qkl {

class QKLNewsCommentController;

// All comments of one article: the newest and the hot ones behind two scope buttons, a collect
// button, and the comment bar, whose posts go to the top of the newest list.
// Main thread only.
class QKLCommentController : public ViewController, public RouteTarget, public NewsRecordHolder {
 public:
  explicit QKLCommentController(NewsScreenServices services) : services_(std::move(services)) {}
  ~QKLCommentController() override;

  void setNews(std::shared_ptr<QKLNews> news) override { news_ = std::move(news); }
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  const std::shared_ptr<QKLNews>& news() const { return news_; }

  // The scope buttons' command with the tapped button.
  void scope(Button* tapped);
  void toggleCollect();

  const std::shared_ptr<QKLCommentViewModel>& viewModel() const { return viewModel_; }
  QKLNewsCommentController* commentListController() const { return list_.get(); }
  Button* scopeNew() const { return scopeNew_; }
  Button* scopeHot() const { return scopeHot_; }
  Button* collectButton() const { return collectButton_; }
  NewsCommentBar* commentBar() const { return commentBar_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void layout();
  void showScope(bool hot);

  NewsScreenServices services_;
  std::shared_ptr<QKLNews> news_;
  std::shared_ptr<QKLCommentViewModel> viewModel_;
  std::shared_ptr<QKLNewsCommentController> list_;
  std::unique_ptr<NewsCommentBar> commentBar_;
  QPointer<View> root_;
  QPointer<View> scopeBar_;
  QPointer<Button> scopeNew_;
  QPointer<Button> scopeHot_;
  QPointer<Button> collectButton_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLCOMMENTCONTROLLER_H_
