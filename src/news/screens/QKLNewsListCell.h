#ifndef QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_
#define QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_

#include <memory>

#include "ui/TableViewCell.h"

class QKLNews;

namespace qkl {

class Button;
class ImageView;
class Label;
class TextMeasurer;

// One article of a news list: its title (with the "vote" mark for a vote), the counts of views,
// comments and likes, the cover and the summary. The collect button shows only on a collected
// article, so from a list it only uncollects.
// Main thread only.
class QKLNewsListCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLNewsListCell";

  explicit QKLNewsListCell(std::string identifier = kIdentifier);

  void configCell(const std::shared_ptr<QKLNews>& news, double width);
  // The row height of `news` in a table `width` wide.
  static double heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer);

  Label* title() const { return title_; }
  Label* viewCount() const { return viewCount_; }
  Label* commentCount() const { return commentCount_; }
  Label* likeCount() const { return likeCount_; }
  ImageView* cover() const { return cover_; }
  Label* summary() const { return summary_; }
  ImageView* voteMark() const { return vote_; }
  Button* colectButton() const { return colectButton_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
  Label* viewCount_;
  Label* commentCount_;
  Label* likeCount_;
  ImageView* cover_;
  Label* summary_;
  ImageView* vote_;
  Button* colectButton_;
  double titleHeight_ = 0;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSLISTCELL_H_
