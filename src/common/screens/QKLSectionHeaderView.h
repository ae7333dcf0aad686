#ifndef QKL_COMMON_SCREENS_QKLSECTIONHEADERVIEW_H_
#define QKL_COMMON_SCREENS_QKLSECTIONHEADERVIEW_H_

#include <memory>

#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

// A plain section header: a grey 12-point title at (15, 13).
// Main thread only.
class QKLSectionHeaderView : public View {
  Q_OBJECT

 public:
  explicit QKLSectionHeaderView(QWidget* parent = nullptr);
  static QKLSectionHeaderView* instantiate() { return new QKLSectionHeaderView; }

  Label* title() const { return title_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSECTIONHEADERVIEW_H_
