#ifndef QKL_CIRCLE_SCREENS_MYMESSAGEVIEWCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_MYMESSAGEVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>

#include "circle/MyMessageViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class Label;
class QKLAttributedLabel;
class QKLAvatar;
class TextMeasurer;

// One message: the other user's avatar and name (both open the user), the action word and the
// second name when the message names one, the message line, the quoted post with the thumbnail
// of its first photo (or its text), and the time.
class MessageTableViewCell : public TableViewCell {
 public:
  static constexpr double kPictureSide = 66;

  MessageTableViewCell();
  void setCellData(const QKLMiniFeed& message, const FeedRowServices* rows);
  // 141 when the quoted post has photos, 75 when it has neither photos nor text, else its text's
  // height at `width` less the margins and the fixed parts.
  static double cellHeightWithMiniFeed(const QKLMiniFeed& message, double width, const TextMeasurer& measurer);

  QKLAvatar* avatar() const { return avatar_; }
  QKLAttributedLabel* titleNameLabel() const { return titleName_; }
  Label* repliedNamelabel() const { return repliedNameLabel_; }
  QKLAttributedLabel* repliedName() const { return repliedName_; }
  Label* contentLabel() const { return content_; }
  QKLAttributedLabel* feedContentLabel() const { return feedContent_; }
  ImageView* picImage() const { return picImage_; }
  double picImagewidth() const { return picImageWidth_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QKLAvatar* avatar_;
  QKLAttributedLabel* titleName_;
  Label* repliedNameLabel_;
  QKLAttributedLabel* repliedName_;
  Label* content_;
  QKLAttributedLabel* feedContent_;
  ImageView* picImage_;
  double picImageWidth_ = 0;
  Label* time_;
};

// "我的消息": the replies, likes and collections of the user's posts; "清空" clears them on the
// server. Showing the screen and loading it clear the unread count.
// Main thread only.
class MyMessageViewController : public ViewController, protected TableViewDataSource, protected TableViewDelegate {
 public:
  explicit MyMessageViewController(CircleScreenServices services);
  ~MyMessageViewController() override;

  const std::shared_ptr<MyMessageViewModel>& viewModel() const { return viewModel_; }
  void clearAll();
  // A push of the new-message counts: the first record announces new messages when it is of
  // type 1 with a value, or of type 2 with a value above 0. Announced, the screen refreshes by
  // itself unless it already did once, and clears the count.
  void autoRefreshWithArray(const CircleServices::Counts& counts);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void fetch();
  void refresh();
  void reload();
  void clearCount();
  void showEmptyMessage();
  void handleRemotePush();

  const CircleScreenServices services_;
  std::shared_ptr<MyMessageViewModel> viewModel_;
  QPointer<TableView> table_;
  bool update_ = false;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_MYMESSAGEVIEWCONTROLLER_H_
