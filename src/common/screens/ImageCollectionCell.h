#ifndef QKL_COMMON_SCREENS_IMAGECOLLECTIONCELL_H_
#define QKL_COMMON_SCREENS_IMAGECOLLECTIONCELL_H_

#include <functional>

#include "ui/CollectionViewCell.h"

namespace qkl {

class Button;

// A tile of the picked-photo grid: the tile button filling the cell and a delete button at its
// top-right corner. Reuse identifier "ImageCollectionViewCell".
// Main thread only.
class ImageCollectionCell : public CollectionViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kReuseIdentifier = "ImageCollectionViewCell";

  explicit ImageCollectionCell(QWidget* parent = nullptr);

  Button* addImageBtn() const { return addImageBtn_; }
  Button* deletedButton() const { return deletedButton_; }
  void setTouchedBlock(std::function<void()> block) { touchedBlock_ = std::move(block); }
  void setDeletedBlock(std::function<void()> block) { deletedBlock_ = std::move(block); }

  void buttonAction() {
    if (touchedBlock_) touchedBlock_();
  }
  void deleteAction() {
    if (deletedBlock_) deletedBlock_();
  }

 protected:
  void layoutSubviews() override;

 private:
  Button* addImageBtn_;
  Button* deletedButton_;
  std::function<void()> touchedBlock_;
  std::function<void()> deletedBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_IMAGECOLLECTIONCELL_H_
