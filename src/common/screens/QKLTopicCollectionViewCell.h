#ifndef QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEWCELL_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class ImageView;
class Label;

// One topic of the topic grid: a 45-point icon over its title.
// Main thread only.
class QKLTopicCollectionViewCell : public CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLTopicCollectionViewCell";

  explicit QKLTopicCollectionViewCell(std::string identifier = kIdentifier);

  ImageView* imageView() const { return imageView_; }
  Label* titleLabel() const { return titleLabel_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  ImageView* imageView_;
  Label* titleLabel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEWCELL_H_
