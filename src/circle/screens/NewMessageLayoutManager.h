#ifndef QKL_CIRCLE_SCREENS_NEWMESSAGELAYOUTMANAGER_H_
#define QKL_CIRCLE_SCREENS_NEWMESSAGELAYOUTMANAGER_H_

#include <functional>
#include <memory>
#include <string>

#include "common/CellLayout.h"
#include "protocol/vq/VqTypes.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Button;

// The row telling how many replies, likes and collections of the user's posts are unread.
class QKLNewMessageCell : public TableViewCell {
 public:
  explicit QKLNewMessageCell(std::string identifier = "QKLNewMessageCell");
  Button* tipButton() const { return tipButton_; }

 protected:
  void layoutSubviews() override;

 private:
  Button* tipButton_;
};

// The layout of the unread row: one row 62 points high whose button opens the user's feed
// messages (`openMessages`).
class NewMessageLayoutManager : public CellLayout {
 public:
  static constexpr double kHeight = 62;

  std::shared_ptr<VQCount> unreadMessageCount;
  std::function<void()> openMessages;

  // "%@ 条新消息" with the count's value, or "99+ 条新消息" from 100 on.
  static std::string tipTitle(const std::shared_ptr<VQCount>& count);

  int64_t rowCount() const override { return 1; }
  std::string identifierForRow(int64_t) const override { return "QKLNewMessageCell"; }
  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;
  double heightForRow(int64_t) const override { return kHeight; }
  void layoutWithContainer(QWidget*) override {}
  ViewController* parentController() const override { return parent_.lock().get(); }
  void setParentController(ViewController* controller) override;

 private:
  std::weak_ptr<ViewController> parent_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_NEWMESSAGELAYOUTMANAGER_H_
