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

// One message: the other user's avatar and name (with "回复" and the second name for a reply to
// someone), the message line, the quoted post's text or "图片：", and the time.
class MessageTableViewCell : public TableViewCell {
 public:
  MessageTableViewCell();
  void setCellData(const QKLMiniFeed& message, const FeedRowServices* rows);

 protected:
  void layoutSubviews() override;

 private:
  ImageView* avatar_;
  Label* titleName_;
  Label* content_;
  Label* feedContent_;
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
  void reload();
  void clearCount();

  const CircleScreenServices services_;
  std::shared_ptr<MyMessageViewModel> viewModel_;
  QPointer<TableView> table_;
  bool update_ = false;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_MYMESSAGEVIEWCONTROLLER_H_
