#ifndef QKL_COMMON_SCREENS_QKLBASECELL_H_
#define QKL_COMMON_SCREENS_QKLBASECELL_H_

#include <string>

#include "ui/TableViewCell.h"

namespace qkl {

// The base of the settings-style rows (profile, settings, user detail, class list): the app's
// disclosure arrow ("icon_right") and #dddddd hairlines, and the right margin of the trailing
// content: 0 on rows with a tap action (the arrow takes the space), 16 points on the others.
// Subclasses lay their views out in contentView() and clear them in prepareForReuse(). Each has
// the height its layout needs (sizeThatFits), which the declarative table measures.
// Main thread only.
class QKLBaseCell : public TableViewCell {
  Q_OBJECT

 public:
  explicit QKLBaseCell(std::string reuseIdentifier = {}, QWidget* parent = nullptr);

  // Points between the trailing content and the content view's right edge.
  double rightMargin() const;

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  // The row's height; default 44.
  virtual double rowHeight() const { return 44; }
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASECELL_H_
