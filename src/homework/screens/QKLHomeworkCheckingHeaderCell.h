#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGHEADERCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGHEADERCELL_H_

#include "homework/QKLRefreshUIProtocol.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Label;
class QKLHomeworkCheckingImageView;

// The tutor under a reviewed homework: avatar (a tap opens his profile), name and progress.
// Without content it is the blank row that closes results without a tutor.
// Main thread only.
class QKLHomeworkCheckingHeaderCell : public TableViewCell, public QKLRefreshUIProtocol {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLHomeworkCheckingHeaderCell";
  QKLHomeworkCheckingHeaderCell();

  // A QKLHomeworkCheckingHeaderModel, or nothing.
  void refreshUIWithModel(const std::any& model) override;

  QKLHomeworkCheckingImageView* avatarImageView() const { return avatarImageView_; }
  Label* nameLabel() const { return nameLabel_; }
  Label* detailLabel() const { return detailLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QKLHomeworkCheckingImageView* avatarImageView_;
  Label* nameLabel_;
  Label* detailLabel_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGHEADERCELL_H_
