#include "chat/screens/ChatScreens.h"

#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLChatListViewController.h"
#include "chat/screens/QKLChatViewController.h"
#include "chat/screens/QKLGroupInfoViewController.h"
#include "chat/screens/QKLSessionListViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerChatScreens(ScreenRegistry& registry, ChatScreenServices services) {
  services.screens = &registry;
  registry.add<QKLSessionListViewController>("QKLSessionListViewController", services);
  registry.add<QKLChatListViewController>("QKLChatListViewController", services);
  registry.add<QKLChatViewController>("QKLChatViewController", services);
  registry.add<QKLGroupInfoViewController>("QKLGroupInfoViewController", services.groupInfo);
}

}  // namespace qkl
