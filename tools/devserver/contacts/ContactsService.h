#ifndef QKL_TOOLS_DEVSERVER_CONTACTS_CONTACTSSERVICE_H_
#define QKL_TOOLS_DEVSERVER_CONTACTS_CONTACTSSERVICE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl::devserver {

// The contacts of the development server, mounted on the message server: the address book of
// the session's user ("GetAddressBookReq"), another user's profile ("GetUserProfileInfoReq") and
// latest photos ("GetUserLatestAlbumReq"), and the school's receiver list ("GetReceiverListReq",
// school staff only, else kStaffOnly).
//
// The server decides what the client only shows: a number goes out only where the session's
// role may call the person's role (parents and pupils call teachers; teachers everyone; school
// staff everyone but pupils), and a profile or album only of a user in the session user's own
// book (the same school or classes) or of the user himself; anything else is refused with
// kNotAContact and a Chinese message. The books are the demo school's, with a few more contacts
// per class (a Latin and a digit name among them); the visitor's is empty.
// A test peer, never a production service. Thread-safe.
class ContactsService {
 public:
  // The photo addresses of a user's latest posts, newest first.
  using AlbumLookup = std::function<std::vector<std::string>(int64_t userId)>;

  static constexpr int32_t kNotAContact = 3201;
  static constexpr const char* kNotAContactMessage = "无权查看该用户的资料";
  static constexpr int32_t kStaffOnly = 3202;
  static constexpr const char* kStaffOnlyMessage = "只有学校管理员可以获取接收人列表";

  // REQUIRES: `server` outlives the service.
  explicit ContactsService(const MessageServer& server, AlbumLookup albums = nullptr);

  static bool serves(const std::string& requestName);
  // Answers a request of the signed-in `userId` from its encoded `body`. Throws the struct's
  // exception for a body that does not decode.
  MessageServer::ServiceReply handle(const std::string& requestName, const std::string& body, int64_t userId) const;
  MessageServer::Service asService();

  // The book `userId` gets, numbers already filtered.
  std::shared_ptr<QKLAddressBook> addressBook(int64_t userId) const;
  // Whether a viewer of `viewerRole` may call a person of `personRole`.
  static bool mayCall(int32_t viewerRole, int32_t personRole);

 private:
  std::shared_ptr<QKLPerson> contact(int64_t viewerId, int64_t userId) const;
  MessageServer::ServiceReply receiverList(int64_t userId) const;
  int32_t roleOf(int64_t userId) const;

  const MessageServer& server_;
  const AlbumLookup albums_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CONTACTS_CONTACTSSERVICE_H_
