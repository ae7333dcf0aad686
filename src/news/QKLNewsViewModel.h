#ifndef QKL_NEWS_QKLNEWSVIEWMODEL_H_
#define QKL_NEWS_QKLNEWSVIEWMODEL_H_

#include <memory>
#include <string>

#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "news/NewsServices.h"

class QKLNews;
class QKLNewsCommentDetail;

namespace qkl {

// One article as its screens act on it: its detail, a comment on it, collecting it. The record
// is shared with the screen that opened it, so a collect made here is seen there at once.
// Requests end when the view model goes away. Main thread only.
class QKLNewsViewModel : public ReactiveViewModel {
 public:
  explicit QKLNewsViewModel(NewsServices services, std::shared_ptr<QKLNews> news = nullptr);
  ~QKLNewsViewModel() override;

  const std::shared_ptr<QKLNews>& news() const { return news_; }
  void setNews(std::shared_ptr<QKLNews> news) { news_ = std::move(news); }

  // Asks the article's detail; on the reply `news` becomes the detail record, which is sent
  // before completion. The request's error otherwise.
  Signal<std::shared_ptr<QKLNews>> getNews();
  // Posts a comment; on the reply announces "post comment" on the hub, then sends the posted
  // comment and completes. The text is sent as it stands.
  Signal<std::shared_ptr<QKLNewsCommentDetail>> postComment(const std::string& text, bool share);
  // Collects (YES) or uncollects the article. The record's flag changes at once; success
  // announces the record on the hub and shows the success text; a failure gives the record its
  // earlier flag back, shows the error and passes it on.
  Signal<bool> collect(bool flag);

  // The article's page address when the service gave one the browser may open (http or https).
  static std::string pageAddress(const std::shared_ptr<QKLNews>& news);

 protected:
  virtual std::string collectedText() const { return "已收藏"; }
  virtual std::string uncollectedText() const { return "已取消"; }

  const NewsServices services_;

 private:
  std::shared_ptr<QKLNews> news_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The all-comments screen's actions on its article: the same as the article's, with the list's
// own success texts.
class QKLCommentViewModel : public QKLNewsViewModel {
 public:
  using QKLNewsViewModel::QKLNewsViewModel;

 protected:
  std::string collectedText() const override { return "收藏成功"; }
  std::string uncollectedText() const override { return "取消收藏成功"; }
};

// The ask-the-editor screen's one action.
class QKLNewsFeedbackViewModel : public ReactiveViewModel {
 public:
  explicit QKLNewsFeedbackViewModel(NewsServices services) : services_(std::move(services)) {}
  // Sends the question as it stands; completes on success, else the request's error.
  Signal<bool> postQuestion(const std::string& text);

 private:
  const NewsServices services_;
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLNEWSVIEWMODEL_H_
