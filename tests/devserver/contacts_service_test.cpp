// The contacts of the development server refuse what the client only hides: numbers a role may
// not call and profiles of users outside the session user's school and classes.

#include "devserver/contacts/ContactsService.h"

#include <gtest/gtest.h>

#include <map>

#include "protocol/notices/NoticesTypes.h"

namespace qkl::devserver {
namespace {

// The tests call the service in process and read its reply objects directly. The service is
// constructed from server_, so server_ must stay declared above it: members are built in
// declaration order and destroyed in reverse.
class ContactsServiceTest : public ::testing::Test {
 protected:
  // The callback supplies album pictures by user id. Only 20001 has one, which is where the single
  // photo URL expected in the profile test comes from.
  ContactsServiceTest() : server_(MessageServer::Options{}), service_(server_, [](int64_t userId) {
    return userId == 20001 ? std::vector<std::string>{"http://localhost:8082/img/1.jpg"} : std::vector<std::string>{};
  }) {}

  // Every contact of `userId`'s book by id, the last listing of an id winning.
  std::map<int64_t, std::shared_ptr<QKLPerson>> contactsOf(int64_t userId) {
    std::map<int64_t, std::shared_ptr<QKLPerson>> found;
    auto book = service_.addressBook(userId);
    for (const auto& group : *book->groupList()) {
      // Plain assignment replaces an earlier entry, so a person listed in several groups counts
      // once in the map.
      for (const auto& person : *group->personList()) found[person->userId()] = person;
    }
    return found;
  }
  template <class Req>
  MessageServer::ServiceReply ask(const char* name, int64_t viewer, int64_t userId) {
    // The request travels in encoded form under a separate name. Nothing ties Req to name, so a
    // caller must pass a matching pair.
    Req request;
    request.setUserId(userId);
    return service_.handle(name, request.encode(), viewer);
  }

  MessageServer server_;
  ContactsService service_;
};

TEST_F(ContactsServiceTest, NumbersGoOutOnlyWhereTheRoleMayCall) {
  // The cases rely on ids in the server's data, so the test stops here if that did not load.
  ASSERT_TRUE(server_.isLoaded());
  struct Case {
    const char* name;
    int64_t viewer;
    int64_t person;
    bool hasNumber;
  };
  // The rows give viewer, person and whether a number is expected. Parent 20011 must have pupil
  // 20021 in the book and still see no number, so hiding a number is distinct from leaving the
  // person out.
  const Case cases[] = {
      {"teacher sees a pupil's number", 20001, 20021, true},
      {"parent sees a teacher's number", 20011, 20001, true},
      {"parent sees no pupil's number", 20011, 20021, false},
      {"parent sees no parent's number", 20011, 20104, false},
      {"pupil sees a teacher's number", 20021, 20103, true},
      {"staff sees a staff number", 20003, 20111, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto contacts = contactsOf(c.viewer);
    // This has to come before the lookup: operator[] would insert a null pointer for an absent id,
    // and the next line would dereference it.
    ASSERT_TRUE(contacts.count(c.person));
    // A missing number and an empty one both count as hidden.
    EXPECT_EQ(!contacts[c.person]->tel().value_or("").empty(), c.hasNumber);
  }
  EXPECT_TRUE(service_.addressBook(20031)->groupList()->empty()) << "the visitor's book is empty";
}

TEST_F(ContactsServiceTest, ProfilesAndAlbumsOnlyOfContactsAndOneself) {
  auto mine = ask<QKLGetUserProfileInfoReq>("GetUserProfileInfoReq", 20011, 20001);
  ASSERT_EQ(mine.code, 0);
  auto profile = std::dynamic_pointer_cast<QKLGetUserProfileInfoRsp>(mine.body);
  EXPECT_EQ(profile->person()->name(), "王老师");
  EXPECT_FALSE(profile->person()->tel().value_or("").empty());
  EXPECT_EQ(profile->photoUrls()->size(), 1u);

  auto pupil = std::dynamic_pointer_cast<QKLGetUserProfileInfoRsp>(
      ask<QKLGetUserProfileInfoReq>("GetUserProfileInfoReq", 20011, 20021).body);
  EXPECT_EQ(pupil->person()->tel().value_or(""), "") << "the profile hides the number as the book does";

  EXPECT_EQ(ask<QKLGetUserProfileInfoReq>("GetUserProfileInfoReq", 20011, 20011).code, 0) << "oneself";
  // The visitor knows nobody; a parent of class 301 does not know the pupil of 302's parent.
  EXPECT_EQ(ask<QKLGetUserProfileInfoReq>("GetUserProfileInfoReq", 20031, 20001).code, ContactsService::kNotAContact);
  // The album request follows the same contact rule as the profile request, with the same code for
  // a person outside the book.
  auto refused = ask<QKLGetUserLatestAlbumReq>("GetUserLatestAlbumReq", 20011, 20002);
  EXPECT_EQ(refused.code, ContactsService::kNotAContact);
  EXPECT_EQ(refused.message, ContactsService::kNotAContactMessage);
  // A refusal carries only its code and message, so no album data can travel with it.
  EXPECT_FALSE(refused.body);
}

TEST_F(ContactsServiceTest, OnlySchoolStaffGetTheReceiverList) {
  auto staff = service_.handle("GetReceiverListReq", QKLGetReceiverListReq().encode(), 20003);
  ASSERT_EQ(staff.code, 0);
  auto list = std::dynamic_pointer_cast<QKLGetReceiverListRsp>(staff.body);
  EXPECT_FALSE(list->organizations()->front()->memberList()->empty());
  // The first member of a class is itself a group, so the entries of a class cannot be assumed to
  // be people.
  EXPECT_TRUE(list->classes()->front()->memberList()->front()->isGroup());
  // Teacher 20001 is refused just like parent 20011, pupil 20021 and visitor 20031: being a
  // teacher is not enough for this list.
  for (int64_t viewer : {20001, 20011, 20021, 20031}) {
    EXPECT_EQ(service_.handle("GetReceiverListReq", QKLGetReceiverListReq().encode(), viewer).code, ContactsService::kStaffOnly)
        << viewer;
  }
}

}  // namespace
}  // namespace qkl::devserver
