#ifndef QKL_COMMON_SCREENS_QKLPAGEVIEW_H_
#define QKL_COMMON_SCREENS_QKLPAGEVIEW_H_

#include "ui/View.h"

namespace qkl {

// Marks the content view of a page of QKLPageSwipeView.
class QKLPageView : public View {
  Q_OBJECT

 public:
  using View::View;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLPAGEVIEW_H_
