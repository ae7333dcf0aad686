#ifndef QKL_IM_QKLCHATSENDHELPER_H_
#define QKL_IM_QKLCHATSENDHELPER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "im/ImClient.h"
#include "protocol/accounts/AccountsTypes.h"

// Builds a one-body IM message to a user or a group and hands it to the IM client's asynchronous
// send; returns the message as the send returns it (queued, its state not yet final). The chat
// sends every text and photo through it. Stateless.
class QKLChatSendHelper {
 public:
  using Ext = std::optional<std::map<std::string, std::string>>;

  // REQUIRES: `client` is signed in or queues what it is handed (every ImClient does).
  static qkl::ImMessagePtr sendTextMessageWithString(qkl::ImClient& client, const std::string& text, const std::string& toUsername,
                                                     bool isChatGroup, bool requireEncryption, const Ext& ext);
  // `image` is the encoded picture (JPEG); it is sent as "image.jpg" at quality 0.8.
  static qkl::ImMessagePtr sendImageMessageWithImage(qkl::ImClient& client, std::string image, const std::string& toUsername,
                                                     bool isChatGroup, bool requireEncryption, const Ext& ext);
  static qkl::ImMessagePtr sendMessage(qkl::ImClient& client, const std::string& toUsername, std::shared_ptr<qkl::ImMessageBody> body,
                                       bool isChatGroup, bool requireEncryption, const Ext& ext);

  static constexpr double kImageQuality = 0.8;
  static constexpr const char* kImageDisplayName = "image.jpg";
};

// Who sent `message`, as the address book knows them: the group sender in a group, else the
// sender; a positive user id gives that person (nullptr when the book lacks them), "admin" the
// administrator (user id -1, "管理员", and in a group `adminAvatarURL`), anything else nullptr.
std::shared_ptr<QKLPerson> personInfo(const qkl::ImMessage& message, const std::function<std::shared_ptr<QKLPerson>(int64_t)>& personWithUID,
                                      const std::string& adminAvatarURL);

#endif  // QKL_IM_QKLCHATSENDHELPER_H_
