#ifndef QKL_CHAT_SCREENS_QKLGROUPINFOCOLLECTIONVIEWCELL_H_
#define QKL_CHAT_SCREENS_QKLGROUPINFOCOLLECTIONVIEWCELL_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class Label;
class QKLAvatar;

// One member of a group: the avatar, which opens the member's page, over the name.
// Main thread only.
class QKLGroupInfoCollectionViewCell : public CollectionViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLGroupInfoCollectionViewCell";
  static constexpr double kWidth = 64;
  static constexpr double kHeight = 84;

  explicit QKLGroupInfoCollectionViewCell(QWidget* parent = nullptr);

  QKLAvatar* avatar() const { return avatar_; }
  Label* nameLabel() const { return nameLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QKLAvatar* avatar_;
  Label* nameLabel_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLGROUPINFOCOLLECTIONVIEWCELL_H_
