#ifndef QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;

// The row of a conversation list and of the topic list: an icon, a title with its date on the
// right, and one line of detail under it.
// Main thread only.
class QKLSessionListTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "SessionListTableViewCell";

  explicit QKLSessionListTableViewCell(std::string identifier = kIdentifier);

  ImageView* iconImageView() const { return iconImageView_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* detailLabel() const { return detailLabel_; }
  Label* dateLabel() const { return dateLabel_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  ImageView* iconImageView_;
  Label* titleLabel_;
  Label* detailLabel_;
  Label* dateLabel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
