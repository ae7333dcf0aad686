/*
 * Builds, lays out and paints the views of the behaviour report grid: a section's head, the
 * comments under it, the legend and a row of cells. Head, legend and grid row make child views and
 * place them in layoutSubviews, while the footer paints its text itself. Owners fill the views
 * through accessors and setters, and a tap on the head returns to them through onTouched with the
 * section number.
 */
#include "reports/screens/QKLBehaveBrowseViews.h"

#include <QMouseEvent>
#include <QPainter>

#include "reports/BehaveCommentsLayout.h"
#include "reports/screens/QKLReportParentCell.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {

QKLBehaveCollectionHeader::QKLBehaveCollectionHeader(QWidget* parent) : TableViewHeaderFooterView(kIdentifier, parent) {
  setBackgroundColor(Qt::white);
  firstLabel_ = new Label(this);
  firstLabel_->setTextFont(systemFont(14));
  firstLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  secondLabel_ = new Label(this);
  secondLabel_->setTextFont(systemFont(15));
  secondLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  firstIcon_ = new ImageView(this);
  secondIcon_ = new ImageView(this);
  for (Label* label : {numberLabel1_ = new Label(this), numberLabel2_ = new Label(this)}) {
    label->setTextFont(systemFont(14));
    label->setTextColor(QColor(0x66, 0x66, 0x66));
  }
  bottomSperator_ = new View(this);
  bottomSperator_->setBackgroundColor(QColor(0xe5, 0xe5, 0xe5));
  aggregatedLabel_ = new Label(this);
  aggregatedLabel_->setText(QStringLiteral("累计"));
  aggregatedLabel_->setTextFont(systemFont(12));
  aggregatedLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  totalCommentBubble_ = new View(this);
  totalCommentBubble_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  totalCommentBubble_->setCornerRadius(8);
  // A child of the bubble, so it hides and moves with it.
  totalComment_ = new Label(totalCommentBubble_);
  totalComment_->setTextFont(systemFont(11));
  totalComment_->setTextColor(Qt::white);
  totalComment_->setTextAlignment(Qt::AlignCenter);
}

void QKLBehaveCollectionHeader::setFirstLabelText(const QString& text) {
  firstLabel_->setText(text);
  // The seat label spans x 15 to 59, so 46 puts the name at 61; without a seat text the name
  // starts at 15.
  buttonLeading_ = text.isEmpty() ? 0 : 46;
  setNeedsLayout();
}

void QKLBehaveCollectionHeader::buttonAction() {
  if (onTouched) onTouched(section);
}

// The handler is dropped so that a tap cannot reach the former section's callback. The section
// number, the comment count and the visibility of the child views stay as they were, so whoever
// reuses the head must set them.
void QKLBehaveCollectionHeader::prepareForReuse() {
  TableViewHeaderFooterView::prepareForReuse();
  onTouched = nullptr;
  setFirstLabelText(QString());
  secondLabel_->setText(QString());
  numberLabel1_->setText(QString());
  numberLabel2_->setText(QString());
  firstIcon_->cancelImageLoad();
  secondIcon_->cancelImageLoad();
  firstIcon_->setImage(Image());
  secondIcon_->setImage(Image());
}

void QKLBehaveCollectionHeader::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press even if the pointer has left it, so
  // dragging off the head before letting go cancels the tap.
  if (rect().contains(event->position().toPoint())) buttonAction();
}

void QKLBehaveCollectionHeader::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  const int w = width();
  const int h = height();
  // With the aggregated label visible, the main row takes the top 44 units and leaves the rest to
  // that label; otherwise it is centred in the full height.
  const int line = aggregatedLabel_->isVisible() ? 44 : h;
  firstLabel_->setGeometry(15, 0, 44, line);
  secondLabel_->setGeometry(15 + static_cast<int>(buttonLeading_), 0, std::max(0, w / 2 - 15), line);
  // Placed from the right edge inwards: at a width of 375, the second number spans 330 to 360, its
  // icon 308 to 328, the first number 268 to 298, its icon 246 to 266 and the bubble 210 to 238.
  const int right = w - 15;
  numberLabel2_->setGeometry(right - 30, 0, 30, line);
  secondIcon_->setGeometry(right - 52, (line - 20) / 2, 20, 20);
  numberLabel1_->setGeometry(right - 92, 0, 30, line);
  firstIcon_->setGeometry(right - 114, (line - 20) / 2, 20, 20);
  totalCommentBubble_->setGeometry(right - 150, (line - 16) / 2, 28, 16);
  totalComment_->setGeometry(0, 0, 28, 16);
  aggregatedLabel_->setGeometry(right - 160, line - 4, 40, h - line + 4);
  bottomSperator_->setGeometry(0, h - 1, w, 1);
}

QKLBehaveCollectionFooter::QKLBehaveCollectionFooter(QWidget* parent) : TableViewHeaderFooterView(kIdentifier, parent) {
  setBackgroundColor(Qt::white);
}

void QKLBehaveCollectionFooter::setComments(std::shared_ptr<Comments> comments) {
  // Lists are compared by address, before the move below. The same list set again keeps its layout
  // even if its contents changed, so changed comments need a new list.
  if (comments != comments_) layout_.reset();
  comments_ = std::move(comments);
  update();
}

// The width must be the one the footer is painted at, since paintEvent wraps the text by its own
// width.
double QKLBehaveCollectionFooter::heightForComments(const Comments* comments, double width) {
  static const QtTextMeasurer measurer;
  return BehaveCommentsLayout::make(comments, width, measurer, BehaveCommentsLayout::sharedDateFormatter()).height;
}

void QKLBehaveCollectionFooter::paintEvent(QPaintEvent* event) {
  TableViewHeaderFooterView::paintEvent(event);
  static const QtTextMeasurer measurer;
  if (!layout_ || layoutWidth_ != width()) {
    layout_ = BehaveCommentsLayout::make(comments_.get(), width(), measurer, BehaveCommentsLayout::sharedDateFormatter());
    layoutWidth_ = width();
  }
  const BehaveCommentsLayout& layout = *layout_;
  QPainter painter(this);
  const QFont small = qtFont(BehaveCommentsLayout::kAuthorFont);
  const QFont body = qtFont(BehaveCommentsLayout::kContentFont);
  const QColor grey = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
  // One unit wider than measured, as slack for rounding. The content rect gets its slack in height
  // instead, because another width could move its line breaks.
  auto rectOf = [](const BehaveCommentsLayout::Rect& r) { return QRectF(r.x, r.y, r.width + 1, r.height); };
  for (const auto& comment : layout.comments) {
    painter.setFont(small);
    painter.setPen(QColor::fromRgbF(0.2588f, 0.498f, 0.651f));
    painter.drawText(rectOf(comment.authorRect), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(comment.author));
    painter.setPen(grey);
    painter.drawText(rectOf(comment.dotRect), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(BehaveCommentsLayout::kDot));
    painter.drawText(rectOf(comment.dateRect), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(comment.date));
    painter.setFont(body);
    painter.drawText(QRectF(comment.contentRect.x, comment.contentRect.y, comment.contentRect.width, comment.contentRect.height + 1),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, QString::fromStdString(comment.content));
    if (comment.separator) {
      painter.fillRect(QRectF(comment.separatorRect.x, comment.separatorRect.y, comment.separatorRect.width, 0.5),
                       QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f));
    }
  }
}

QKLBehaveLegendView::QKLBehaveLegendView(QWidget* parent) : View(parent) {
  legendsBackground_ = new View(this);
  legendsBackground_->setBackgroundColor(QColor(0xf7, 0xf7, 0xf7));
  greatImageView_ = new ImageView(this);
  normalImageView_ = new ImageView(this);
  badImageView_ = new ImageView(this);
  // Same order as the icons in layoutSubviews, which pairs them by index.
  for (const char* text : {"表扬", "一般", "待改进"}) {
    auto* caption = new Label(QString::fromUtf8(text).toStdString(), this);
    caption->setTextFont(systemFont(12));
    caption->setTextColor(QColor(0x66, 0x66, 0x66));
    captions_.push_back(caption);
  }
}

void QKLBehaveLegendView::layoutSubviews() {
  legendsBackground_->setGeometry(rect());
  const int slot = width() / 3;
  ImageView* icons[] = {greatImageView_, normalImageView_, badImageView_};
  for (int i = 0; i < 3; ++i) {
    // At a width of 375 a slot is 125: the first icon spans 32 to 50 and its caption 54 to 124,
    // inside the slot.
    icons[i]->setGeometry(i * slot + slot / 2 - 30, (height() - 18) / 2, 18, 18);
    captions_[static_cast<size_t>(i)]->setGeometry(i * slot + slot / 2 - 8, 0, slot / 2 + 8, height());
  }
}

QKLBehaveGridRowCell::QKLBehaveGridRowCell(QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier, parent) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
}

// Cells are kept once made: asking for 4 and later for 2 hides the last two and answers the first
// two. The answer refers to shown_, so the next call changes it. The count must not be negative.
const std::vector<QKLReportParentCell*>& QKLBehaveGridRowCell::cellsFor(int count, double width) {
  while (static_cast<int>(cells_.size()) < count) cells_.push_back(new QKLReportParentCell(contentView()));
  shown_.assign(cells_.begin(), cells_.begin() + count);
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setVisible(static_cast<int>(i) < count);
  cellWidth_ = width;
  setNeedsLayout();
  return shown_;
}

void QKLBehaveGridRowCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  for (size_t i = 0; i < shown_.size(); ++i) {
    // Each position is multiplied out before truncation, so rounding does not add up along the
    // row: a cell width of 93.75 gives starts of 0, 93, 187 and 281.
    shown_[i]->setGeometry(static_cast<int>(i * cellWidth_), 0, static_cast<int>(cellWidth_), height());
  }
}

}  // namespace qkl
