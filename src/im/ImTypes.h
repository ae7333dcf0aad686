#ifndef QKL_IM_IMTYPES_H_
#define QKL_IM_IMTYPES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qkl {

// Kinds of a message body. A command body carries no visible content: it tells the client to
// refresh local data.
enum class ImBodyKind : int { kText = 1, kImage = 2, kVideo = 3, kVoice = 5, kCommand = 100 };

// Delivery states of a message.
inline constexpr int kImDeliveryPending = 0;
inline constexpr int kImDelivering = 1;
inline constexpr int kImDelivered = 2;
inline constexpr int kImDeliveryFailed = 3;

// Download states of a body's thumbnail or attachment: 1 means done.
inline constexpr int kImDownloadPending = 0;
inline constexpr int kImDownloadDone = 1;
inline constexpr int kImDownloadFailed = 2;

// Message and conversation types.
inline constexpr int kImChat = 0;
inline constexpr int kImGroupChat = 1;

// The compression quality with which the client stores and sends an image.
class ImImageOptions {
 public:
  virtual ~ImImageOptions() = default;
  virtual double compressionQuality() const = 0;
};

// An image handed to the client for sending: the encoded picture as read from a file (JPEG),
// its display name and its options.
struct ImImageObject {
  std::string data;
  std::string displayName;
  std::shared_ptr<ImImageOptions> options;
};

// One body of a message. Only the fields of its kind are meaningful.
struct ImMessageBody {
  ImBodyKind kind = ImBodyKind::kText;
  // Text.
  std::string text;
  // Image: the picture on the device and on the server, with its thumbnail.
  std::string localPath;
  std::string remotePath;
  std::string thumbnailLocalPath;
  std::string thumbnailRemotePath;
  int width = 0;
  int height = 0;
  int thumbnailDownloadStatus = kImDownloadPending;
  // Voice: the attachment's download state.
  int attachmentDownloadStatus = kImDownloadPending;
  // Command: the command string (a decimal integer).
  std::optional<std::string> command;
  // An image being sent: its picture until it is uploaded.
  std::shared_ptr<ImImageObject> image;

  bool isCommand() const { return kind == ImBodyKind::kCommand; }
};

// One chat message. The client hands out one object per message: the object a send returns is
// the one its later events carry, and the chat may keep it. Main thread only.
struct ImMessage {
  std::string messageId;
  std::string from;              // the sender's user name
  std::string to;                // the receiver: a user name or the group id
  std::string conversationChatter;  // the other party (or the group id)
  std::string groupSenderName;   // in a group: who sent it
  int messageType = kImChat;
  int64_t timestamp = 0;         // milliseconds since 1970
  int deliveryState = kImDeliveryPending;
  bool isRead = false;
  std::vector<std::shared_ptr<ImMessageBody>> messageBodies;
  std::map<std::string, std::string> ext;
  bool requireEncryption = false;

  std::shared_ptr<ImMessageBody> firstBody() const { return messageBodies.empty() ? nullptr : messageBodies.front(); }
};
using ImMessagePtr = std::shared_ptr<ImMessage>;

struct ImConversation {
  std::string chatter;
  int conversationType = kImChat;
  ImMessagePtr latestMessage;
  long unreadMessagesCount = 0;
};
using ImConversationPtr = std::shared_ptr<ImConversation>;

struct ImGroup {
  std::string groupId;
  std::string groupSubject;
  std::vector<std::string> occupants;
  std::vector<std::string> members;
};
using ImGroupPtr = std::shared_ptr<ImGroup>;

struct ImError {
  int errorCode = 0;
  std::string description;
};

// Error codes of the client.
inline constexpr int kImErrorFailure = 1;
inline constexpr int kImErrorNotLoggedIn = 2;
inline constexpr int kImErrorAuthenticationFailed = 3;
inline constexpr int kImErrorConnectionFailure = 4;
inline constexpr int kImErrorServerError = 5;
inline constexpr int kImErrorNotFound = 6;
inline constexpr int kImErrorTooLarge = 7;
inline constexpr int kImErrorLoggedInElsewhere = 8;
inline constexpr int kImErrorInvalidArgument = 9;

// What a login hands back on success: who is signed in.
struct ImLoginInfo {
  std::string username;
  std::string jid;
};

}  // namespace qkl

#endif  // QKL_IM_IMTYPES_H_
