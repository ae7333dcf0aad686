/*
 * Answers four contact requests by filtering the demo school's data for the user who asks.
 * asService passes the served names to handle, and the answers come from one source: addressBook
 * takes the viewer's book, adds the extra people and blanks the numbers he may not call. Profiles
 * and albums go through contact, which searches that same book, so a user missing from it is
 * refused before photos are looked up. The receiver list is built from the book too, after a role
 * check of its own. The service keeps no state between requests.
 */
#include "devserver/contacts/ContactsService.h"

#include "protocol/notices/NoticesTypes.h"

namespace qkl::devserver {
namespace {

// Contacts of each class beyond the demo users: people without an account of their own.
struct Extra {
  int64_t userId;
  const char* name;
  int32_t role;
  const char* tel;
};
// Added to each group of a viewer whose role is not 3. The same list comes out differently per
// viewer: role 0 keeps the numbers of 20101 and 20103 and sees blanks for the others, while role 1
// keeps every number given here.
constexpr Extra kClassExtras[] = {
    {20101, "Amy Chen", 1, "13900000101"},  {20102, "7班家委会", 0, "13900000102"},
    {20103, "刘老师", 1, "13900000103"},     {20104, "陈爸爸", 0, "13900000104"},
    {20105, "周小雨", 2, "13900000105"},     {20106, "bob", 0, "13900000106"},
    {20107, "艾米", 0, "13900000107"},       {20108, "吴老师", 1, ""},
};
// Added instead of the class extras when the viewer's role is 3.
constexpr Extra kStaffExtras[] = {
    {20111, "孙主任", 3, "13900000111"},
    {20112, "Grace Li", 1, "13900000112"},
};

// Row is the viewer's role, column the role of the person called. Row 0 is true only in column 1;
// row 3 is true everywhere but in column 2.
constexpr bool kCall[5][5] = {
    {false, true, false, false, false}, {true, true, true, true, true},  {false, true, false, false, false},
    {true, true, false, true, true},     {true, true, false, true, true},
};

std::shared_ptr<QKLPerson> personOf(const Extra& extra, const std::string& note) {
  auto person = std::make_shared<QKLPerson>();
  person->setUserId(extra.userId);
  person->setName(extra.name);
  person->setTel(extra.tel);
  person->setAvatarUrl("");
  person->setNote(note);
  person->setGender(0);
  person->setRole(extra.role);
  return person;
}

}  // namespace

ContactsService::ContactsService(const MessageServer& server, AlbumLookup albums)
    : server_(server), albums_(std::move(albums)) {}

bool ContactsService::serves(const std::string& requestName) {
  return requestName == "GetAddressBookReq" || requestName == "GetUserProfileInfoReq" ||
         requestName == "GetUserLatestAlbumReq" || requestName == "GetReceiverListReq";
}

// Both roles are checked before they index the table, so a role outside 0 to 4, such as the -1
// roleOf gives for an unknown user, may neither call nor be called.
bool ContactsService::mayCall(int32_t viewerRole, int32_t personRole) {
  auto inTable = [](int32_t role) { return role >= 0 && role <= 4; };
  return inTable(viewerRole) && inTable(personRole) && kCall[viewerRole][personRole];
}

int32_t ContactsService::roleOf(int64_t userId) const {
  const DemoData::User* user = server_.data().user(userId);
  return user ? user->role : -1;
}

// Edits the book it gets from the demo data in place, so each call needs a book of its own: extras
// appended to a shared one would pile up. A missing book, or one without groups, is returned as it
// is.
std::shared_ptr<QKLAddressBook> ContactsService::addressBook(int64_t userId) const {
  std::shared_ptr<QKLAddressBook> book = server_.data().addressBook(userId);
  const int32_t viewerRole = roleOf(userId);
  if (!book || !book->groupList()) return book;
  for (const auto& group : *book->groupList()) {
    if (!group) continue;
    // A group without a list gets a new one, which is why setPersonList is called at the end of
    // the loop.
    auto persons = group->personList() ? group->personList() : std::make_shared<std::vector<std::shared_ptr<QKLPerson>>>();
    const std::string name = group->groupName().value_or("");
    // Runs before the extras are appended; personOf gives those the same note itself.
    for (auto& person : *persons) {
      if (person) person->setNote(name);
    }
    if (viewerRole == 3) {
      for (const Extra& extra : kStaffExtras) persons->push_back(personOf(extra, name));
    } else {
      for (const Extra& extra : kClassExtras) persons->push_back(personOf(extra, name));
    }
    // Must come after the extras are added, so that their numbers pass the same rule. For a viewer
    // of role 0, Amy Chen (role 1) keeps her number and 20105 (role 2) gets an empty one.
    for (auto& person : *persons) {
      if (person && !mayCall(viewerRole, person->role())) person->setTel("");
    }
    group->setPersonList(persons);
  }
  return book;
}

// Decides whether the viewer may see a user at all; null means no. The viewer himself is answered
// from his live record with his full number, past the call rule, and with his school's name as the
// note.
std::shared_ptr<QKLPerson> ContactsService::contact(int64_t viewerId, int64_t userId) const {
  if (userId == viewerId) {
    std::shared_ptr<QKLUserInfo> me = server_.userInfo(userId);
    if (!me) return nullptr;
    auto person = std::make_shared<QKLPerson>();
    person->setUserId(userId);
    person->setName(me->nickName().value_or(""));
    person->setTel(me->mobilePhone().value_or(""));
    person->setAvatarUrl(me->avatarURL().value_or(""));
    person->setNote(me->schoolName().value_or(""));
    person->setGender(me->gender());
    person->setRole(me->role());
    return person;
  }
  std::shared_ptr<QKLAddressBook> book = addressBook(viewerId);
  std::shared_ptr<QKLPerson> found;
  if (book && book->groupList()) {
    // The search does not stop at the first hit: a person in two groups is returned from the later
    // one, with that group's name as the note.
    for (const auto& group : *book->groupList()) {
      if (!group || !group->personList()) continue;
      for (const auto& person : *group->personList()) {
        if (person && person->userId() == userId) found = person;
      }
    }
  }
  if (found) {
    // The live avatar of a user with an account.
    if (std::shared_ptr<QKLUserInfo> info = server_.userInfo(userId)) found->setAvatarUrl(info->avatarURL().value_or(""));
  }
  return found;
}

MessageServer::ServiceReply ContactsService::handle(const std::string& requestName, const std::string& body,
                                                     int64_t userId) const {
  // The address book and the receiver list depend only on the session user, so their bodies are
  // not decoded.
  if (requestName == "GetAddressBookReq") {
    auto reply = std::make_shared<QKLGetAddressBookRsp>();
    reply->setAddressBook(addressBook(userId));
    return {0, "", reply};
  }
  if (requestName == "GetReceiverListReq") return receiverList(userId);
  int64_t target = 0;
  if (requestName == "GetUserProfileInfoReq") {
    target = MessageServer::decodeRequest<QKLGetUserProfileInfoReq>(body)->userId();
  } else {
    // Any name that reaches this point is taken for the album request; asService keeps others out
    // by asking serves() first.
    target = MessageServer::decodeRequest<QKLGetUserLatestAlbumReq>(body)->userId();
  }
  // The permission check stands before the album lookup and covers both remaining requests.
  std::shared_ptr<QKLPerson> person = contact(userId, target);
  if (!person) return {kNotAContact, kNotAContactMessage, nullptr};
  // Without an album lookup the reply carries an empty list, not a missing one.
  auto photos = std::make_shared<std::vector<std::string>>(albums_ ? albums_(target) : std::vector<std::string>());
  if (requestName == "GetUserProfileInfoReq") {
    auto reply = std::make_shared<QKLGetUserProfileInfoRsp>();
    reply->setPerson(person);
    reply->setPhotoUrls(photos);
    return {0, "", reply};
  }
  auto reply = std::make_shared<QKLGetUserLatestAlbumRsp>();
  reply->setPhotoUrls(photos);
  return {0, "", reply};
}

// Flattens the groups of the caller's book into one staff group. The numbers were already filtered
// by addressBook.
MessageServer::ServiceReply ContactsService::receiverList(int64_t userId) const {
  if (roleOf(userId) != 3) return {kStaffOnly, kStaffOnlyMessage, nullptr};
  auto memberOf = [](const QKLPerson& person, bool isGroup) {
    auto member = std::make_shared<QKLMember>();
    member->setUserId(person.userId());
    member->setName(person.name().value_or(""));
    member->setTel(person.tel().value_or(""));
    member->setAvatarUrl(person.avatarUrl().value_or(""));
    member->setNote(person.note().value_or(""));
    member->setGender(person.gender());
    member->setRole(person.role());
    member->setIsGroup(isGroup);
    return member;
  };
  auto groupOf = [](std::string name, std::vector<std::shared_ptr<QKLMember>> members) {
    auto group = std::make_shared<QKLGroupV2>();
    group->setGroupName(std::move(name));
    group->setMemberList(std::make_shared<std::vector<std::shared_ptr<QKLMember>>>(std::move(members)));
    return group;
  };
  std::vector<std::shared_ptr<QKLMember>> staff;
  std::shared_ptr<QKLAddressBook> book = addressBook(userId);
  for (const auto& group : *book->groupList()) {
    for (const auto& person : *group->personList()) staff.push_back(memberOf(*person, false));
  }
  // Each class of the school stands as one member of its grade's group.
  std::vector<std::shared_ptr<QKLMember>> classes;
  // A class the demo data does not know is left out. For the others the class id travels in the
  // user id field, and isGroup tells the two apart.
  for (int64_t classId : {int64_t{301}, int64_t{302}}) {
    std::shared_ptr<QKLClassInfo> info = server_.data().classInfo(classId, false);
    if (!info) continue;
    QKLPerson stand;
    stand.setUserId(classId);
    stand.setName(info->className_().value_or(""));
    classes.push_back(memberOf(stand, true));
  }
  auto reply = std::make_shared<QKLGetReceiverListRsp>();
  reply->setOrganizations(std::make_shared<std::vector<std::shared_ptr<QKLGroupV2>>>(
      std::vector<std::shared_ptr<QKLGroupV2>>{groupOf("全体教职工", std::move(staff))}));
  reply->setClasses(std::make_shared<std::vector<std::shared_ptr<QKLGroupV2>>>(
      std::vector<std::shared_ptr<QKLGroupV2>>{groupOf("三年级", std::move(classes))}));
  return {0, "", reply};
}

MessageServer::Service ContactsService::asService() {
  // The function holds `this`, so the service must outlive the server it is mounted on.
  return [this](const std::string& requestName, const std::string& body,
                int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(requestName)) return std::nullopt;
    return handle(requestName, body, userId);
  };
}

}  // namespace qkl::devserver
