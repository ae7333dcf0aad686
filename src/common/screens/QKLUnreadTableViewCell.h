#ifndef QKL_COMMON_SCREENS_QKLUNREADTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLUNREADTABLEVIEWCELL_H_

#include <string>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A one-line message row at the top of a list ("您还有%ld条通知未确认", "尚未绑定手机号，点击绑定");
// its screens set the text.
// Main thread only.
class QKLUnreadTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  explicit QKLUnreadTableViewCell(std::string reuseIdentifier = "QKLUnreadTableViewCell", QWidget* parent = nullptr);

  Label* messageLabel() const { return messageLabel_; }

  void prepareForReuse() override;
  QSizeF sizeThatFits(const QSizeF& size) const override { return QSizeF(size.width(), 40); }

 protected:
  void layoutSubviews() override;

 private:
  Label* messageLabel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLUNREADTABLEVIEWCELL_H_
