#include "news/screens/QKLNewsListCell.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "news/QKLNewsListCellHeight.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

constexpr int kMargin = 12;
constexpr int kVoteSize = 16;

// Where the title's text ends: the last line's end, for the inline "vote" mark.
QPointF endOfText(const QString& text, const QFont& font, double width) {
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

QKLNewsListCell::QKLNewsListCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(QKLNewsListCellHeight::kTitleFont));
  title_->setTextColor(colorWithRGB(0x333333));
  title_->setNumberOfLines(0);
  auto counter = [this] {
    auto* label = new Label(contentView());
    label->setTextFont(systemFont(12));
    label->setTextColor(colorWithRGB(0x999999));
    return label;
  };
  viewCount_ = counter();
  commentCount_ = counter();
  likeCount_ = counter();
  cover_ = new ImageView(contentView());
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xEEEEEE));
  summary_ = new Label(contentView());
  summary_->setTextFont(systemFont(QKLNewsListCellHeight::kSummaryFont));
  summary_->setTextColor(colorWithRGB(0x666666));
  summary_->setNumberOfLines(0);
  vote_ = new ImageView(Image::named("vote"), contentView());
  vote_->setContentMode(ContentMode::kScaleAspectFit);
  vote_->hide();
  colectButton_ = new Button(contentView());
  colectButton_->setTitle("取消收藏");
  colectButton_->setTitleFont(systemFont(12));
  colectButton_->setTitleColor(colorWithRGB(0x337FA6));
  colectButton_->setAccessibleName("取消收藏");
  colectButton_->hide();
}

double QKLNewsListCell::heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer) {
  return QKLNewsListCellHeight::heightWithNews(news, width, measurer);
}

void QKLNewsListCell::configCell(const std::shared_ptr<QKLNews>& news, double width) {
  if (!news) return;
  const QString text = QString::fromStdString(QKLNewsListCellHeight::titleText(*news));
  title_->setText(text);
  titleHeight_ = std::ceil(title_->sizeThatFits(QSizeF(width - 2 * kMargin, 1e6)).height());
  vote_->setVisible(news->type() == 1);
  summary_->setText(news->summary().value_or(""));
  oss_setURLString(*cover_, news->bannerUrl().value_or(""));
  viewCount_->setText(QString::asprintf("%lld 次浏览", static_cast<long long>(news->browseCount())));
  commentCount_->setText(QString::asprintf("%lld 条评论", static_cast<long long>(news->commentCount())));
  likeCount_->setText(QString::asprintf("%lld 赞", static_cast<long long>(news->praiseCount())));
  colectButton_->setVisible(news->isCollected());
  colectButton_->setEnabled(true);
  setNeedsLayout();
}

void QKLNewsListCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  cover_->setImage(Image());
  colectButton_->setTapAction({});
  vote_->hide();
}

void QKLNewsListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int textWidth = std::max(0, w - 2 * kMargin);
  int y = 10;
  title_->setGeometry(kMargin, y, textWidth, static_cast<int>(titleHeight_));
  if (vote_->isVisible()) {
    // The mark sits in the room the title keeps for it at its end.
    const QPointF end = endOfText(title_->text(), systemFont(QKLNewsListCellHeight::kTitleFont), textWidth);
    vote_->setGeometry(kMargin + static_cast<int>(end.x()) - kVoteSize - 1, y + static_cast<int>(end.y()), kVoteSize, kVoteSize);
  }
  y += static_cast<int>(titleHeight_) + 7;
  const int third = textWidth / 4;
  viewCount_->setGeometry(kMargin, y, third, 15);
  commentCount_->setGeometry(kMargin + third, y, third, 15);
  likeCount_->setGeometry(kMargin + 2 * third, y, third, 15);
  colectButton_->setGeometry(w - kMargin - 64, y - 6, 64, 27);
  y += 15 + 10;
  const int coverHeight = static_cast<int>(QKLNewsListCellHeight::coverHeight(w));
  cover_->setGeometry(kMargin, y, textWidth, coverHeight);
  y += coverHeight + 9;
  summary_->setGeometry(kMargin, y, textWidth, std::max(0, contentView()->height() - y - 20));
}

}  // namespace qkl
