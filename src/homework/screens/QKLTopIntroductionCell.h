#ifndef QKL_HOMEWORK_SCREENS_QKLTOPINTRODUCTIONCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLTOPINTRODUCTIONCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

// The introduction of the review service at the top of the review list: a fixed picture and text.
// Main thread only.
class QKLTopIntroductionCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLTopIntroductionCell";
  QKLTopIntroductionCell();

 protected:
  void layoutSubviews() override;

 private:
  QWidget* picture_;
  QWidget* text_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLTOPINTRODUCTIONCELL_H_
