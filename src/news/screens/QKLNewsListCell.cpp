/*
 * Shows one article as a table row. configCell takes over the article's texts, counts and flags
 * and measures the title, layoutSubviews turns that height into rectangles from top to bottom, and
 * paintEvent draws into those rectangles. New content therefore has to pass through layout before
 * it is painted, which is why configCell ends by asking for one. Title text, fonts and cover
 * height come from QKLNewsListCellHeight, which also computes the row height, so spacing changed
 * here must be matched there.
 */
#include "news/screens/QKLNewsListCell.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "news/QKLNewsListCellHeight.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"

namespace qkl {
namespace {

constexpr int kMargin = 12;
constexpr int kVoteSize = 16;

// Where the title's text ends: the last line's end, for the inline "vote" mark.
QPointF endOfText(const QString& text, const QFont& font, double width) {
  // The title is laid out a second time, just to find where its last line stops. For a last line
  // at y 22 with height 22, the returned y is 22 + (22 - 16) / 2 = 25, which centers the mark on
  // that line.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  QTextLine last;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    last = line;
  }
  layout.endLayout();
  if (!last.isValid()) return {};
  return QPointF(last.cursorToX(text.size()), last.y() + (last.height() - kVoteSize) / 2);
}

}  // namespace

QKLNewsListCell::QKLNewsListCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), vote_(Image::named("vote")) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  title_.setFont(systemFont(QKLNewsListCellHeight::kTitleFont));
  title_.setColor(colorWithRGB(0x333333));
  title_.setNumberOfLines(0);
  for (DrawnText& count : counts_) {
    count.setFont(systemFont(12));
    count.setColor(colorWithRGB(0x999999));
  }
  cover_ = new ImageView(contentView());
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xEEEEEE));
  summary_.setFont(systemFont(QKLNewsListCellHeight::kSummaryFont));
  summary_.setColor(colorWithRGB(0x666666));
  summary_.setNumberOfLines(0);
}

double QKLNewsListCell::heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer) {
  return QKLNewsListCellHeight::heightWithNews(news, width, measurer);
}

Button* QKLNewsListCell::colectButton() {
  if (!colectButton_) {
    colectButton_ = new Button(contentView());
    colectButton_->setTitle("取消收藏");
    colectButton_->setTitleFont(systemFont(12));
    colectButton_->setTitleColor(colorWithRGB(0x337FA6));
    colectButton_->setAccessibleName("取消收藏");
    // It starts hidden, so asking for the button does not show it; configCell does that for a
    // collected article. The layout request is needed because layoutSubviews places the button
    // only once it exists.
    colectButton_->hide();
    setNeedsLayout();
  }
  return colectButton_;
}

void QKLNewsListCell::configCell(const std::shared_ptr<QKLNews>& news, double width) {
  if (!news) return;
  title_.setText(QString::fromStdString(QKLNewsListCellHeight::titleText(*news)));
  // layoutSubviews reuses this height without measuring again, so the width passed in has to match
  // the content view's; otherwise the title wraps differently from what was measured.
  titleHeight_ = std::ceil(title_.sizeThatFits(QSizeF(width - 2 * kMargin, 1e6)).height());
  hasVote_ = news->type() == 1;
  summary_.setText(QString::fromStdString(news->summary().value_or("")));
  oss_setURLString(*cover_, news->bannerUrl().value_or(""));
  counts_[0].setText(QString::asprintf("%lld 次浏览", static_cast<long long>(news->browseCount())));
  counts_[1].setText(QString::asprintf("%lld 条评论", static_cast<long long>(news->commentCount())));
  counts_[2].setText(QString::asprintf("%lld 赞", static_cast<long long>(news->praiseCount())));
  if (news->isCollected()) {
    colectButton()->show();
    // A reused row may come with the button still disabled by an earlier request.
    colectButton_->setEnabled(true);
  } else if (colectButton_) {
    colectButton_->hide();
  }
  setNeedsLayout();
  update();
}

void QKLNewsListCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // The former article's cover must not stay visible while the next one loads, and the old tap
  // action still holds the former article.
  cover_->setImage(Image());
  if (colectButton_) colectButton_->setTapAction({});
  hasVote_ = false;
}

QStringList QKLNewsListCell::drawnTexts() const {
  return {title_.text(), counts_[0].text(), counts_[1].text(), counts_[2].text(), summary_.text()};
}

void QKLNewsListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int textWidth = std::max(0, w - 2 * kMargin);
  int y = 10;
  titleRect_ = QRect(kMargin, y, textWidth, static_cast<int>(titleHeight_));
  voteRect_ = QRect();
  if (hasVote_) {
    // The mark sits in the room the title keeps for it at its end.
    const QPointF end = endOfText(title_.text(), title_.font(), textWidth);
    // The mark ends one pixel before the end of the text: with end.x() at 200 it starts at 12 +
    // 200 - 16 - 1 = 195 and covers 16 pixels.
    voteRect_ = QRect(kMargin + static_cast<int>(end.x()) - kVoteSize - 1, y + static_cast<int>(end.y()), kVoteSize, kVoteSize);
  }
  y += static_cast<int>(titleHeight_) + 7;
  // A quarter of the width, despite the name: at w = 375 the counts are 87 wide and end at 273,
  // which leaves the last quarter to the button at 299.
  const int third = textWidth / 4;
  for (int i = 0; i < 3; ++i) countRects_[i] = QRect(kMargin + i * third, y, third, 15);
  // With height 27 and a start 6 above the counts, the button shares their vertical center, y +
  // 7.5.
  if (colectButton_) colectButton_->setGeometry(w - kMargin - 64, y - 6, 64, 27);
  y += 15 + 10;
  const int coverHeight = static_cast<int>(QKLNewsListCellHeight::coverHeight(w));
  cover_->setGeometry(kMargin, y, textWidth, coverHeight);
  y += coverHeight + 9;
  // The summary takes what is left above a bottom margin of 20, and no less than 0 in a row that
  // is too short.
  summaryRect_ = QRect(kMargin, y, textWidth, std::max(0, contentView()->height() - y - 20));
  update();
}

void QKLNewsListCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  // The texts lie in the content view, which starts at the row's left edge.
  const QPoint origin = contentView()->pos();
  painter.translate(origin);
  title_.draw(painter, titleRect_);
  for (int i = 0; i < 3; ++i) counts_[i].draw(painter, countRects_[i]);
  summary_.draw(painter, summaryRect_);
  if (hasVote_ && !vote_.isNull()) {
    // Scaling keeps the proportions and the rest is split evenly: a 32 by 16 image becomes 16 by
    // 8, drawn 4 below the top of its square. The clip stays on the painter, so the mark has to be
    // drawn after the texts.
    const QSizeF scaled = vote_.size().scaled(QSizeF(voteRect_.size()), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(voteRect_);
    vote_.draw(painter, QRectF(voteRect_.left() + (voteRect_.width() - scaled.width()) / 2,
                               voteRect_.top() + (voteRect_.height() - scaled.height()) / 2, scaled.width(), scaled.height()));
  }
}

}  // namespace qkl
