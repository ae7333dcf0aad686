#ifndef QKL_APP_NOTICESSETUP_H_
#define QKL_APP_NOTICESSETUP_H_

#include <functional>
#include <memory>

#include "notices/screens/NoticeScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;
class UserDefaults;
class Window;

// What the notice screens use, from the running `core`, the program's defaults, statistics and
// browser module. `core` outlives the screens.
NoticeScreenServices noticeScreenServices(ClientCore& core, UserDefaults* defaults, std::shared_ptr<ProgramModule> webModule);

// The composer's and the receiver chooser's: the author's classes and the class picker, the
// school's receiver list with the person picker as its pages, and the messages tab's entry.
void addComposerServices(ClientCore& core, NoticeScreenServices& services);

// Gives the system-notice manager its alert over `window`'s top screen, presented through
// `whenMainShows` (at once over the main tabs, else once they show).
void installSystemNoticeAlert(ClientCore& core, Window& window,
                              std::function<void(std::function<void()>)> whenMainShows);

}  // namespace qkl

#endif  // QKL_APP_NOTICESSETUP_H_
