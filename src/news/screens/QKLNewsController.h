#ifndef QKL_NEWS_SCREENS_QKLNEWSCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLNEWSCONTROLLER_H_

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "common/NewsCommentHost.h"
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

struct BarButtonItem;

// One article: the service's page in the in-app browser, with collect and share buttons in the
// navigation bar and the comment bar below. The page opens the comments through the browser's
// bridge; a collect made elsewhere moves the collect button, and a comment posted or liked
// elsewhere makes the page reload its comments.
// Main thread only.
class QKLNewsController : public ViewController, public RouteTarget, public NewsCommentHost, public NewsRecordHolder {
 public:
  static constexpr const char* kDeleted = "本文章已被删除";

  explicit QKLNewsController(NewsScreenServices services) : services_(std::move(services)) {}
  ~QKLNewsController() override;

  // The record the opener shows; set before the view loads.
  const std::shared_ptr<QKLNews>& news() const { return news_; }
  void setNews(std::shared_ptr<QKLNews> news) override { news_ = std::move(news); }
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  int64_t newsId() const { return newsId_; }

  // NewsCommentHost: pushes the all-comments screen with this screen's record.
  void showNewsComment() override;
  // The share button's action.
  void share();
  // The collect button's action.
  void toggleCollect();

  const std::shared_ptr<QKLNewsViewModel>& viewModel() const { return viewModel_; }
  ViewController* browser() const { return browser_.get(); }
  const std::string& pageAddress() const { return pageAddress_; }
  NewsCommentBar* commentBar() const { return commentBar_.get(); }
  Button* collectButton() const { return collectButton_; }
  // Times the page was asked to reload its comments.
  int reloads() const { return reloads_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void showPage(const std::string& address);
  void reloadComment();
  void layout();

  NewsScreenServices services_;
  std::shared_ptr<QKLNews> news_;
  int64_t newsId_ = 0;
  std::string jumpUrl_;
  std::string bannerUrl_;
  std::string newsTitle_;
  std::shared_ptr<QKLNewsViewModel> viewModel_;
  std::shared_ptr<ViewController> browser_;
  std::string pageAddress_;
  std::unique_ptr<NewsCommentBar> commentBar_;
  QPointer<View> root_;
  QPointer<Button> collectButton_;
  std::shared_ptr<void> shareController_;
  int reloads_ = 0;
  ScopedDisposable following_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSCONTROLLER_H_
