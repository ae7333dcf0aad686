#ifndef QKL_CIRCLE_SCREENS_QKLMYPOSTSCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_QKLMYPOSTSCONTROLLER_H_

#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "circle/QKLMyPostViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"
#include "ui/ViewController.h"

class QKLUserInfo;

namespace qkl {

class Button;
class ImageView;
class Label;
class QKLAttributedLabel;
class QKLTouchedImageView;

// The album's header: the user's avatar, "记录了 N 天的时光" and the button that opens the writer
// (own album only).
class QKLMyPostsHeaderView : public View {
 public:
  explicit QKLMyPostsHeaderView(QWidget* parent = nullptr);
  void setJoinTodayData(const std::string& days, int32_t role);
  ImageView* avatarImageView() const { return avatar_; }
  Label* timeLabel() const { return time_; }
  Button* postButton() const { return post_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageView* avatar_;
  Label* time_;
  Button* post_;
};

// A post of the album: its time on the left, the text, and the photos in a grid.
class QKLMyPostNormalCell : public TableViewCell {
 public:
  QKLMyPostNormalCell();
  void updateUIWithData(const QKLFeed& feed, const FeedRowServices* rows, bool ownPlaceholder);
  const std::array<QKLTouchedImageView*, 9>& imageViewArray() const { return images_; }
  // The height of a row with `text` and `photoCount` photos on a table `tableWidth` wide.
  static double cellHeight(const std::shared_ptr<QKLLinkText>& text, int photoCount, double tableWidth,
                           const FeedRowServices* rows);

 protected:
  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  QKLAttributedLabel* content_;
  Label* time_;
  std::array<QKLTouchedImageView*, 9> images_{};
  int photoCount_ = 0;
  bool hasText_ = false;
};

// A shared-link post of the album: the share's title and cover, the time and the text.
class QKLProfileShareCell : public TableViewCell {
 public:
  QKLProfileShareCell();
  void updateUIWithData(const QKLFeed& feed, const FeedRowServices* rows);
  static double cellHeight(const std::string& text, double tableWidth, const FeedRowServices* rows);

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
  ImageView* cover_;
  Label* time_;
  Label* content_;
};

// "<name>的相册": one user's posts page by page under the days-recorded header. The own album
// also lists the posts in progress first and has the "消息" button with the unread dot and the
// writer's button. A row opens the post's detail. Takes the route values "userId", then "nickName" and
// "avatarURL" (another user's).
// Main thread only.
class QKLMyPostsController : public ViewController, public RouteTarget, protected TableViewDataSource,
                             protected TableViewDelegate {
 public:
  explicit QKLMyPostsController(CircleScreenServices services);
  ~QKLMyPostsController() override;

  void setUserInfo(std::shared_ptr<QKLUserInfo> userInfo);
  const std::shared_ptr<QKLUserInfo>& userInfo() const { return userInfo_; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  const std::shared_ptr<QKLMyPostViewModel>& viewModel() const { return viewModel_; }
  QKLMyPostsHeaderView* headerView() const { return header_; }
  // The unread dot of the "消息" button (own album only).
  View* badgeView() const { return badge_; }
  TableView* tableView() const { return table_; }

  // What the buttons do (tests call them too).
  void openWriter();
  void openMessages();
  void refresh();
  // The badge text after `counts` (the first record counts): type 0 "0", type 1 "1" with a
  // value, type 2 its value when above 0; other types and no record leave `current`.
  static std::string badgeText(const CircleServices::Counts& counts, const std::string& current);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  // The "time_line" strip over the posts: 18 high while there are posts, else none.
  double heightForHeader(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;

 private:
  void fetch();
  void showResult();
  void refreshBadge(const CircleServices::Counts& counts);
  void push(std::shared_ptr<ViewController> screen);

  const CircleServices services_;
  const CircleScreenServices screens_;
  std::shared_ptr<QKLUserInfo> userInfo_;
  int64_t userId_ = 0;
  std::shared_ptr<QKLMyPostViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QKLMyPostsHeaderView> header_;
  QPointer<View> badge_;
  std::string badgeText_ = "0";  // kept for a badge made after the count came
  bool update_ = false;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_QKLMYPOSTSCONTROLLER_H_
