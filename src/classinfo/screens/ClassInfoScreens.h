#ifndef QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_
#define QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_

#include <memory>

class QKLClassInfoManager;
class QKLReceiverListManager;

namespace qkl {

class ScreenRegistry;

// Registers the class and person pickers by class name, over `classes` and `receivers` (the
// running core's class list and receiver lists).
void registerClassInfoScreens(ScreenRegistry& registry, QKLClassInfoManager* classes,
                              std::shared_ptr<QKLReceiverListManager> receivers);

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_
