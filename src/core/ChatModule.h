#ifndef QKL_CORE_CHATMODULE_H_
#define QKL_CORE_CHATMODULE_H_

#include <memory>

#include "core/ClientModule.h"
#include "foundation/Disposable.h"
#include "shell/QKLCountChannel.h"

class QKLChatManager;
namespace qkl {
class StropheImClient;
}

// Chat in the client core: the XMPP client (to the configured "IMServer", with the user's message
// store from the storage manager) and the chat manager over it. Start-up registers the client;
// a session load registers it again, reads the user's rows and signs in; sign-out signs out and
// forgets the rows; a role switch signs out and in again and reads the new role's rows. When the
// network comes back, a connection waiting for its next attempt tries at once. While it
// lives its manager is the running one (QKLChatManager::sharedInstance()).
class ChatModule : public ClientModule {
 public:
  ~ChatModule() override;

  void build(ClientCore& core) override;
  void userDataLoaded() override;
  void userDataCleaned() override;
  void roleSwitched() override;

  const std::shared_ptr<QKLChatManager>& chat() const { return chat_; }
  const std::shared_ptr<qkl::StropheImClient>& client() const { return client_; }
  // The count records of the conversation rows (the first tab's dot).
  QKLCountList conversationCounts() const;

 private:
  std::shared_ptr<qkl::StropheImClient> client_;
  std::shared_ptr<QKLChatManager> chat_;
  qkl::Disposable networkBack_;
};

#endif  // QKL_CORE_CHATMODULE_H_
