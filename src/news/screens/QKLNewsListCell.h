#ifndef QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_
#define QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_

#include <QRect>
#include <QStringList>
#include <memory>

#include "ui/DrawnText.h"
#include "ui/Image.h"
#include "ui/TableViewCell.h"

class QKLNews;
class QPaintEvent;

namespace qkl {

class Button;
class ImageView;
class TextMeasurer;

// One article of a news list: its title (with the "vote" mark for a vote), the counts of views,
// comments and likes, the cover and the summary. The row draws its texts and the mark itself (a
// screen reader reads them through the row); the cover is a picture view that loads. The collect
// button shows only on a collected article, so from a list it only uncollects; it is made the
// first time a collected article needs it.
// Main thread only.
class QKLNewsListCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLNewsListCell";

  explicit QKLNewsListCell(std::string identifier = kIdentifier);

  void configCell(const std::shared_ptr<QKLNews>& news, double width);
  // The row height of `news` in a table `width` wide.
  static double heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer);

  const DrawnText& title() const { return title_; }
  const DrawnText& viewCount() const { return counts_[0]; }
  const DrawnText& commentCount() const { return counts_[1]; }
  const DrawnText& likeCount() const { return counts_[2]; }
  const DrawnText& summary() const { return summary_; }
  ImageView* cover() const { return cover_; }
  // Where the texts and the mark are drawn (after a layout); the mark's place is empty when the
  // article is no vote.
  QRect titleRect() const { return titleRect_; }
  QRect summaryRect() const { return summaryRect_; }
  QRect voteMarkRect() const { return hasVote_ ? voteRect_ : QRect(); }
  // Made on the first call.
  Button* colectButton();
  bool hasCollectButton() const { return colectButton_ != nullptr; }
  void prepareForReuse() override;
  QStringList drawnTexts() const override;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText title_;
  DrawnText counts_[3];
  DrawnText summary_;
  ImageView* cover_;
  Button* colectButton_ = nullptr;
  Image vote_;
  bool hasVote_ = false;
  double titleHeight_ = 0;
  QRect titleRect_;
  QRect countRects_[3];
  QRect voteRect_;
  QRect summaryRect_;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_
