#include "circle/screens/NewMessageLayoutManager.h"

#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

QKLNewMessageCell::QKLNewMessageCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  tipButton_ = new Button(contentView());
  tipButton_->setTitleFont(systemFont(14));
  tipButton_->setTitleColor(Qt::white);
  tipButton_->setBackgroundColor(QColor(0x4a, 0x4a, 0x4a));
  tipButton_->setCornerRadius(4);
  tipButton_->setAccessibleName(QStringLiteral("新消息"));
}

void QKLNewMessageCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = 150;
  const int height = 36;
  tipButton_->setGeometry((contentView()->width() - width) / 2, (contentView()->height() - height) / 2, width, height);
}

std::string NewMessageLayoutManager::tipTitle(const std::shared_ptr<VQCount>& count) {
  const std::string value = count && count->value() ? *count->value() : std::string();
  int64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || number >= 100) break;
    number = number * 10 + (c - '0');
  }
  return number >= 100 ? std::string("99+ 条新消息") : value + " 条新消息";
}

void NewMessageLayoutManager::configCell(TableViewCell* cell, int64_t, TableView*) {
  auto* row = dynamic_cast<QKLNewMessageCell*>(cell);
  if (!row) return;
  row->tipButton()->setTitle(tipTitle(unreadMessageCount));
  row->tipButton()->setTapAction([open = openMessages] {
    if (open) open();
  });
}

void NewMessageLayoutManager::setParentController(ViewController* controller) {
  parent_ = controller ? controller->weak_from_this() : std::weak_ptr<ViewController>();
}

}  // namespace qkl
