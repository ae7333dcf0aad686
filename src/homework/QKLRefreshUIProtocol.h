#ifndef QKL_HOMEWORK_QKLREFRESHUIPROTOCOL_H_
#define QKL_HOMEWORK_QKLREFRESHUIPROTOCOL_H_

#include <any>

namespace qkl {

// How the rows of a reviewed homework hand their cells what to show: the `content` of the row's
// LayoutContainer. A cell given a model of another kind shows nothing new.
class QKLRefreshUIProtocol {
 public:
  virtual ~QKLRefreshUIProtocol() = default;
  virtual void refreshUIWithModel(const std::any& model) = 0;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLREFRESHUIPROTOCOL_H_
