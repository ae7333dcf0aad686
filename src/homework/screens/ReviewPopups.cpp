#include "homework/screens/ReviewPopups.h"

#include <QMouseEvent>
#include <algorithm>

#include "common/screens/UIColorHexColors.h"
#include "foundation/Utf16.h"
#include "homework/screens/PopRadioButton.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/TextField.h"

namespace qkl {

namespace {

constexpr double kCardWidth = 290;
const QColor kGreen(0x39, 0xb5, 0x4a);

Button* popupButton(QWidget* parent, const char* title, bool primary) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setAccessibleName(QString::fromUtf8(title));
  button->setTitleFont(systemFont(16));
  button->setTitleColor(primary ? Qt::white : colorWithRGB(0x666666));
  button->setTitleColor(QColor(0xdd, 0xdd, 0xdd), ControlState::kDisabled);
  button->setBackgroundColor(primary ? kGreen : QColor(0xf0, 0xf0, 0xf0));
  button->setBackgroundColor(QColor(0xaa, 0xaa, 0xaa), ControlState::kDisabled);
  button->setCornerRadius(4);
  return button;
}

}  // namespace

ReviewPopup::ReviewPopup(double cardHeight) : cardHeight_(cardHeight) {
  setBackgroundColor(QColor(0, 0, 0, 0x80));
  card_ = new View(this);
  card_->setBackgroundColor(Qt::white);
}

void ReviewPopup::presentOver(QWidget* window) {
  if (!window) return;
  setParent(window);
  setGeometry(window->rect());
  raise();
  show();
}

void ReviewPopup::dismiss() {
  hide();
  deleteLater();
}

void ReviewPopup::layoutSubviews() {
  View::layoutSubviews();
  card_->setGeometry(QRectF((width() - kCardWidth) / 2, (height() - cardHeight_) / 2, kCardWidth, cardHeight_).toRect());
}

void ReviewPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (!card_->geometry().contains(event->position().toPoint())) dismiss();
}

QKLHomeworkCheckingAdoptController::QKLHomeworkCheckingAdoptController() : ReviewPopup(260) {
  setAccessibleName("采纳批改");
  auto* title = new Label(card_);
  title->setObjectName("title");
  title->setText(std::string("给老师的批改打个分吧"));
  title->setTextFont(systemFont(16));
  title->setTextAlignment(Qt::AlignCenter);
  for (int i = 0; i < 5; ++i) {
    auto* star = new Button(card_);
    star->setTitleFont(systemFont(26));
    star->setAccessibleName(QStringLiteral("%1星").arg(i + 1));
    star->setTapAction([this, i] { setRank(i + 1); });
    stars_.push_back(star);
  }
  comment_ = new TextField(card_);
  comment_->setPlaceholder("说点什么吧（30字以内）");
  comment_->setAccessibleName("评价");
  // A paste or typing past the limit keeps the whole characters that fit.
  connect(comment_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const std::string utf8 = text.toStdString();
    if (utf16Length(utf8) <= static_cast<size_t>(kCommentLimit)) return;
    comment_->setText(QString::fromStdString(cutToUtf16Limit(utf8, kCommentLimit)));
  });
  want_ = new PopRadioButton(card_);
  want_->setTitle("下次还找这位老师");
  want_->setAccessibleName("下次还找这位老师");
  want_->setSelectedBlock([](PopRadioButton* button) { button->setSelected(!button->isSelected()); });
  cancel_ = popupButton(card_, "取消", false);
  cancel_->setTapAction([this] { dismiss(); });
  confirm_ = popupButton(card_, "确定", true);
  confirm_->setTapAction([this] {
    if (confirmHandler_) confirmHandler_(rank_, comment_->textString(), want_->isSelected());
    dismiss();
  });
  setRank(5);
}

void QKLHomeworkCheckingAdoptController::setRank(int32_t rank) {
  rank_ = std::clamp(rank, 1, 5);
  for (int i = 0; i < static_cast<int>(stars_.size()); ++i) {
    stars_[i]->setTitle(i < rank_ ? "★" : "☆");
    stars_[i]->setTitleColor(i < rank_ ? QColor(0xff, 0xb4, 0x00) : QColor(0xcc, 0xcc, 0xcc));
    stars_[i]->setSelected(i < rank_);
  }
}

void QKLHomeworkCheckingAdoptController::layoutSubviews() {
  ReviewPopup::layoutSubviews();
  const double w = card_->width();
  if (auto* title = card_->findChild<Label*>("title")) title->setGeometry(QRect(0, 16, static_cast<int>(w), 24));
  const double starWidth = 40;
  const double starsLeft = (w - starWidth * 5) / 2;
  for (size_t i = 0; i < stars_.size(); ++i) {
    stars_[i]->setGeometry(QRectF(starsLeft + starWidth * static_cast<double>(i), 50, starWidth, 40).toRect());
  }
  comment_->setGeometry(QRectF(20, 104, w - 40, 36).toRect());
  want_->setGeometry(QRectF(20, 152, w - 40, 24).toRect());
  cancel_->setGeometry(QRectF(20, 200, (w - 60) / 2, 40).toRect());
  confirm_->setGeometry(QRectF(40 + (w - 60) / 2, 200, (w - 60) / 2, 40).toRect());
}

QKLHomeworkCheckingRefuseController::QKLHomeworkCheckingRefuseController(std::vector<std::string> reasons)
    : ReviewPopup(120 + 34.0 * static_cast<double>(reasons.size())), reasons_(std::move(reasons)) {
  setAccessibleName("拒绝批改");
  auto* title = new Label(card_);
  title->setObjectName("title");
  title->setText(std::string("请选择拒绝的原因"));
  title->setTextFont(systemFont(16));
  title->setTextAlignment(Qt::AlignCenter);
  for (size_t i = 0; i < reasons_.size(); ++i) {
    auto* button = new PopRadioButton(card_);
    button->setTitle(reasons_[i]);
    button->setAccessibleName(QString::fromStdString(reasons_[i]));
    button->setSelectedBlock([this, i](PopRadioButton*) {
      chosen_ = static_cast<int>(i);
      for (size_t k = 0; k < buttons_.size(); ++k) buttons_[k]->setSelected(k == i);
      confirm_->setEnabled(true);
    });
    buttons_.push_back(button);
  }
  cancel_ = popupButton(card_, "取消", false);
  cancel_->setTapAction([this] { dismiss(); });
  confirm_ = popupButton(card_, "确定拒绝", true);
  confirm_->setEnabled(false);  // a refusal names its reason
  confirm_->setTapAction([this] {
    if (chosen_ < 0) return;
    if (confirmHandler_) confirmHandler_(reasons_[static_cast<size_t>(chosen_)]);
    dismiss();
  });
}

void QKLHomeworkCheckingRefuseController::layoutSubviews() {
  ReviewPopup::layoutSubviews();
  const double w = card_->width();
  if (auto* title = card_->findChild<Label*>("title")) title->setGeometry(QRect(0, 16, static_cast<int>(w), 24));
  double y = 54;
  for (PopRadioButton* button : buttons_) {
    button->setGeometry(QRectF(24, y, w - 48, 24).toRect());
    y += 34;
  }
  cancel_->setGeometry(QRectF(20, y + 12, (w - 60) / 2, 40).toRect());
  confirm_->setGeometry(QRectF(40 + (w - 60) / 2, y + 12, (w - 60) / 2, 40).toRect());
}

}  // namespace qkl
