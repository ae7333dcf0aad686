#ifndef QKL_CHAT_SCREENS_CHATSCREENS_H_
#define QKL_CHAT_SCREENS_CHATSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ChatScreenServices;

// Registers the messages tab ("QKLSessionListViewController"), the conversation list
// ("QKLChatListViewController") and the group information ("QKLGroupInfoViewController") made
// with `services`, which open
// the screens of other features from `registry`.
void registerChatScreens(ScreenRegistry& registry, ChatScreenServices services);

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_CHATSCREENS_H_
