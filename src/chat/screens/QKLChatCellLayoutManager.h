#ifndef QKL_CHAT_SCREENS_QKLCHATCELLLAYOUTMANAGER_H_
#define QKL_CHAT_SCREENS_QKLCHATCELLLAYOUTMANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "common/CellLayout.h"
#include "common/LayoutContainer.h"
#include "im/ImTypes.h"

class QKLPerson;
class QKLUserInfo;

namespace qkl {

class QKLImageChatTableViewCell;
class QKLTextChatTableViewCell;
class TableView;

// What every row of one chat needs: who is signed in, who the senders are, and what the rows'
// commands do. Main thread only.
struct ChatRowContext {
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::function<std::shared_ptr<QKLPerson>(int64_t)> personWithUID;
  std::string adminAvatarURL;
  // Whether a full picture may be opened from this address: http(s) on the image host or a file
  // of the client's own media folder. None: nothing opens.
  std::function<bool(const std::string&)> mayOpenImage;
  std::function<void(const ImMessagePtr&)> resend;
  std::function<void(const ImMessagePtr&)> remove;
};

// Lays out one row of the chat table and configures its cell: a time row, or the text or image
// bubble of one message, the user's own (mine, on the right) or someone else's. Rows of another
// body kind show "[暂不支持的消息]"; a bodiless message that is no time marker is no row.
// Laid out once, at the first layoutWithContainer(). Main thread only.
class QKLChatCellLayoutManager : public CellLayout {
 public:
  static constexpr double kTimeRowHeight = 35;
  static constexpr double kMinimumHeight = 46;
  // The text's width is the view's less this; the bubble adds this much height around it.
  static constexpr double kTextInset = 115;
  static constexpr double kTextFrame = 50;
  static constexpr double kImageFrame = 40;

  QKLChatCellLayoutManager(ImMessagePtr message, bool isGroup, std::shared_ptr<const ChatRowContext> context);

  const ImMessagePtr& message() const { return message_; }
  bool isGroup() const { return isGroup_; }
  bool hasLayout() const { return hasLayout_; }
  const std::vector<LayoutContainer>& containers() const { return containers_; }
  // Whether the signed-in user sent the message.
  bool isSelf() const;

  int64_t rowCount() const override { return static_cast<int64_t>(containers_.size()); }
  std::string identifierForRow(int64_t row) const override;
  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;
  double heightForRow(int64_t row) const override;
  void layoutWithContainer(QWidget* container) override;
  // The layout for a view `width` points wide.
  void layoutWithWidth(double width);
  ViewController* parentController() const override { return parent_; }
  void setParentController(ViewController* controller) override { parent_ = controller; }

  // The picture's size in a view `width` points wide: (shown width, row height).
  static std::pair<double, double> imageLayout(double width, double imageWidth, double imageHeight);

 private:
  void configSender(QKLTextChatTableViewCell* text, QKLImageChatTableViewCell* image);

  const ImMessagePtr message_;
  const bool isGroup_;
  const std::shared_ptr<const ChatRowContext> context_;
  ViewController* parent_ = nullptr;
  bool hasLayout_ = false;
  double layoutWidth_ = 0;
  std::vector<LayoutContainer> containers_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLCHATCELLLAYOUTMANAGER_H_
