/*
 * Builds and sends text and image messages through the IM client, and works out which person a
 * message came from. The text and image sends differ only in the body they make; both end in one
 * shared step that fills in the message and hands it to the client. The sender lookup stands apart
 * from sending and reads just the message it is given.
 */
#include "im/QKLChatSendHelper.h"

#include <cerrno>
#include <cstdlib>

#include "im/ChatImageOptions.h"

qkl::ImMessagePtr QKLChatSendHelper::sendTextMessageWithString(qkl::ImClient& client, const std::string& text, const std::string& toUsername,
                                                               bool isChatGroup, bool requireEncryption, const Ext& ext) {
  return sendMessage(client, toUsername, qkl::makeTextBody(text), isChatGroup, requireEncryption, ext);
}

qkl::ImMessagePtr QKLChatSendHelper::sendImageMessageWithImage(qkl::ImClient& client, std::string image, const std::string& toUsername,
                                                               bool isChatGroup, bool requireEncryption, const Ext& ext) {
  auto options = std::make_shared<ChatImageOptions>();
  options->setCompressionQuality(kImageQuality);
  auto object = qkl::makeImageObject(std::move(image), kImageDisplayName, std::move(options));
  return sendMessage(client, toUsername, qkl::makeImageBody(std::move(object)), isChatGroup, requireEncryption, ext);
}

qkl::ImMessagePtr QKLChatSendHelper::sendMessage(qkl::ImClient& client, const std::string& toUsername, std::shared_ptr<qkl::ImMessageBody> body,
                                                 bool isChatGroup, bool requireEncryption, const Ext& ext) {
  auto message = client.makeMessage(toUsername, {std::move(body)});
  // The fields are filled in before the hand-over, because the send may already be under way when
  // asyncSendMessage returns.
  message->requireEncryption = requireEncryption;
  message->messageType = isChatGroup ? qkl::kImGroupChat : qkl::kImChat;
  // No ext and an empty ext give the same message: an empty map.
  message->ext = ext.value_or(std::map<std::string, std::string>{});
  return client.asyncSendMessage(message);
}

std::shared_ptr<QKLPerson> personInfo(const qkl::ImMessage& message, const std::function<std::shared_ptr<QKLPerson>(int64_t)>& personWithUID,
                                      const std::string& adminAvatarURL) {
  const bool group = message.messageType == qkl::kImGroupChat;
  // In a group chat the member who wrote is in groupSenderName, so from is read only for other
  // chats.
  const std::string& sender = group ? message.groupSenderName : message.from;
  if (sender.empty()) return nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would make a valid id fail
  // the test below.
  errno = 0;
  char* end = nullptr;
  const long long userId = std::strtoll(sender.c_str(), &end, 10);
  // The whole name must be a positive number: "42" is looked up, while "42a" stops at the "a", and
  // "0" or an overflowing number fails too; these end as nullptr below.
  if (errno == 0 && *end == '\0' && userId > 0) return personWithUID ? personWithUID(userId) : nullptr;
  if (sender != "admin") return nullptr;
  auto admin = std::make_shared<QKLPerson>();
  // Ids looked up above are greater than 0, so -1 cannot match one of them.
  admin->setUserId(-1);
  admin->setName(std::string("管理员"));
  if (group) admin->setAvatarUrl(adminAvatarURL);
  return admin;
}
