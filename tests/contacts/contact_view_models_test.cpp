/*
 * Drives the contact view models without a server or a screen. A scripted sender holds a request
 * until the test replies, and a fake key-value store takes the place of the disk, so a model can
 * be looked at before, during and after a fetch. The profile model takes its permissions from the
 * reply, the call list follows its manager's signal, and the group list reads the book when told
 * to reload.
 */
#include <gtest/gtest.h>

#include "addressbook/AddressBookTesting.h"
#include "contacts/CallListViewModel.h"
#include "contacts/ContactGroupListViewModel.h"
#include "contacts/PersonalParticularsViewModel.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl::testing {
namespace {

// The reply's list of photos is present but empty, so a test that cares only for permissions has
// no photos to deal with.
std::shared_ptr<QKLGetUserProfileInfoRsp> profileOf(int64_t userId, int32_t role, std::string tel) {
  auto p = person(userId, "王老师", std::move(tel));
  p->setRole(role);
  auto reply = std::make_shared<QKLGetUserProfileInfoRsp>();
  reply->setPerson(p);
  reply->setPhotoUrls(std::make_shared<std::vector<std::string>>());
  return reply;
}

TEST(PersonalParticularsViewModelTest, PermissionsAreDecidedWhenTheProfileArrives) {
  ScriptedSender sender;
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(20011);
  me->setRole(0);
  // The viewer is user 20011 of role 0 and the person fetched is user 20001 of role 1. They are
  // two different people and the person has a number, so both calling and chatting are expected
  // once the reply is in.
  PersonalParticularsViewModel model(sender.sender(), [me] { return me; });
  std::shared_ptr<QKLGetUserProfileInfoRsp> delivered;
  bool completed = false;
  model.getUserInfoWithUserID(20001).subscribe([&](const auto& reply) { delivered = reply; }, [](const qkl::Error&) {},
                                               [&] { completed = true; });
  ASSERT_EQ(sender.requests.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<QKLGetUserProfileInfoReq>(sender.requests[0])->userId(), 20001);
  // Until the reply there is no person to decide on, and the answer is no.
  EXPECT_FALSE(model.haveCallFeature());
  sender.reply(profileOf(20001, 1, "13800000001"));
  EXPECT_TRUE(completed);
  EXPECT_EQ(delivered, model.userProfileInfo());
  EXPECT_TRUE(model.haveCallFeature());
  EXPECT_TRUE(model.haveChatFeature());
}

TEST(PersonalParticularsViewModelTest, ARequestInFlightEndsWithTheViewModel) {
  ScriptedSender sender;
  auto model = std::make_unique<PersonalParticularsViewModel>(sender.sender(), [] { return nullptr; });
  bool value = false;
  int ends = 0;
  model->getUserInfoWithUserID(7).subscribe([&](const auto&) { value = true; }, [&](const qkl::Error&) { ++ends; },
                                            [&] { ++ends; });
  model.reset();
  sender.reply(profileOf(7, 1, "1"));  // the reply finds no subscriber
  EXPECT_FALSE(value);
  // The stream may end once, by error or by completion, or stay silent. A value, or a second end,
  // fails the test.
  EXPECT_LE(ends, 1);
}

TEST(CallListViewModelTest, FollowsEveryRecordingButNoneMadeBeforeIt) {
  auto store = FakeKeyValueStore::create("20001");
  auto calls = std::make_shared<CallPersonsManager>([store] { return store; });
  calls->addCallPerson(std::make_shared<CallPerson>(person(7, "张三"), qkl::Clock::current().now()));
  CallListViewModel model(calls);
  std::vector<size_t> sizes;
  auto watching = model.latestMonthCallPersons().values().subscribeNext(
      [&](const CallPersonsManager::CallList& list) { sizes.push_back(list.size()); });
  calls->addCallPerson(std::make_shared<CallPerson>(person(8, "李四"), qkl::Clock::current().now()));
  calls->addCallPerson(std::make_shared<CallPerson>(person(7, "张三"), qkl::Clock::current().now()));
  // Subscribing gives the list as it stands, with 张三 alone (1). 李四 joins it (2). Calling 张三 again
  // moves that person to the front instead of adding a second entry (still 2).
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 2}));
  EXPECT_EQ(model.latestMonthCallPersons().value()[0]->person()->userId(), 7) << "called again: first";
  watching.dispose();

  // A model without a manager is allowed and has an empty list.
  CallListViewModel none(nullptr);
  EXPECT_TRUE(none.latestMonthCallPersons().value().empty());
}

TEST(ContactGroupListViewModelTest, KeepsItsGroupsWhileNoBookIsHeld) {
  ScriptedSender sender;
  auto store = FakeKeyValueStore::create("20001");
  auto manager = AddressBookManager::create(sender.sender(), [store] { return store; });
  ContactGroupListViewModel model(manager);
  EXPECT_TRUE(model.groupList().empty());
  manager->setAddressBook(book({group("三年级一班", {}), group("三年级二班", {})}));
  model.reloadGroupList();
  EXPECT_EQ(model.groupList().size(), 2u);
  manager->clear();
  model.reloadGroupList();
  // After clear() the manager has no book to read, and a reload then keeps the two groups instead
  // of emptying the list.
  EXPECT_EQ(model.groupList().size(), 2u);
}

}  // namespace
}  // namespace qkl::testing
