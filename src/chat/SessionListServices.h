#ifndef QKL_CHAT_SESSIONLISTSERVICES_H_
#define QKL_CHAT_SESSIONLISTSERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Channel.h"
#include "foundation/Signal.h"

class DraftManager;
class QKLChatManager;
class QKLHomework;
class QKLStorageManager;
class QKLUnifiedNotice;
class QKLUserInfo;

namespace qkl {

class ProtocolStruct;
class SessionCountSource;

// What the messages tab uses, handed to its view model and screens when made. A missing service
// leaves its part out (no chat manager: no conversations; no counts: no badges), never a crash.
// Main thread only.
struct SessionListServices {
  // Sends one request to the message server; replies arrive on the main thread. None: every
  // request fails.
  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender;
  // The user store that keeps the rows.
  QKLStorageManager* storage = nullptr;
  DraftManager* drafts = nullptr;
  std::shared_ptr<SessionCountSource> counts;
  std::shared_ptr<QKLChatManager> chat;
  const Channel<std::shared_ptr<QKLHomework>>* postHomeworkChannel = nullptr;
  const Channel<std::shared_ptr<QKLUnifiedNotice>>* postNoticeChannel = nullptr;
  // A behaviour record saved (true); none until the reports feature gives one.
  std::function<Signal<bool>()> behaveRecordSucessd;
  // Completed role switches (true).
  const Channel<std::optional<bool>>* roleSwitchChannel = nullptr;
  // The signed-in user; nullptr when nobody is.
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  // The first tab's title from the sign-in reply.
  std::function<std::optional<std::string>()> tabBar1;
  // The avatar address of a user of the address book; none when unknown or without one.
  std::function<std::optional<std::string>(int64_t userId)> avatarOfUser;
  // Opens an in-app link or a web page.
  std::function<void(const std::string& url)> openURL;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
};

}  // namespace qkl

#endif  // QKL_CHAT_SESSIONLISTSERVICES_H_
