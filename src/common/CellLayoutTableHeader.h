#ifndef QKL_COMMON_CELLLAYOUTTABLEHEADER_H_
#define QKL_COMMON_CELLLAYOUTTABLEHEADER_H_

#include <functional>

class QWidget;

namespace qkl {

class ViewController;

// The table header of a declarative table: its height and how to fill the header view. The
// controller keeps one header view for the table's life and hands the same view to the block of
// every new storage.
struct CellLayoutTableHeader {
  using ConfigHeader = std::function<void(QWidget* header, ViewController* controller)>;

  double height = 0;      // points
  ConfigHeader configHeader;  // may be empty
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUTTABLEHEADER_H_
