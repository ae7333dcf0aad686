#ifndef QKL_COMMON_LAYOUTCONTAINER_H_
#define QKL_COMMON_LAYOUTCONTAINER_H_

#include <any>
#include <string>

namespace qkl {

// One laid-out row of a CellLayout: the reuse identifier of its cell, its height, what its cell
// shows and the width of that content (for cells that size a bubble or picture by it).
struct LayoutContainer {
  std::string identifer;  // spelled so
  double itemHeight = 0;  // points
  std::any content;
  double contentWidth = 0;  // points

  // "<identifier, height, content>"; a text content is shown as it stands, other contents by
  // their type.
  std::string description() const;
};

}  // namespace qkl

#endif  // QKL_COMMON_LAYOUTCONTAINER_H_
