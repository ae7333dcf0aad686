#ifndef QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_
#define QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_

#include <memory>
#include <string>
#include <vector>

class QKLClassInfoManager;
class QKLReceiverListManager;

namespace qkl {

class LayoutController;
class ScreenRegistry;
class ViewController;

// Registers the class and person pickers by class name, over `classes` and `receivers` (the
// running core's class list and receiver lists), and the class list of the own details under
// "QKLClassListViewModel" (its names set with setClassListNames() before it is shown).
void registerClassInfoScreens(ScreenRegistry& registry, QKLClassInfoManager* classes,
                              std::shared_ptr<QKLReceiverListManager> receivers);

// A table of the storyboard "Table" listing `names`; nullptr when no "Table" storyboard is
// registered.
std::shared_ptr<LayoutController> makeClassListScreen(std::vector<std::string> names = {});
// Gives `screen` the class names it lists; false when it is not a class list.
// REQUIRES: before the screen's view loads.
bool setClassListNames(ViewController& screen, std::vector<std::string> names);

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_CLASSINFOSCREENS_H_
