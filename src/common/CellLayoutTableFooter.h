#ifndef QKL_COMMON_CELLLAYOUTTABLEFOOTER_H_
#define QKL_COMMON_CELLLAYOUTTABLEFOOTER_H_

#include <functional>

class QWidget;

namespace qkl {

// The table footer of a declarative table: its height and how to fill the footer view (the
// block gets no controller).
struct CellLayoutTableFooter {
  using ConfigFooter = std::function<void(QWidget* footer)>;

  double height = 0;          // points
  ConfigFooter configFooter;  // may be empty
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUTTABLEFOOTER_H_
