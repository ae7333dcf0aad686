/*
 * Follows the receiver list from request to reply, into the store and back out through a second
 * manager. The test answers each fetch by hand, so it can change the current store between a
 * request and its reply. It first checks the names given to the members, then the restored lists,
 * and last that a late reply reaches neither the manager nor the new user's store.
 */
#include "addressbook/QKLReceiverListManager.h"

#include <gtest/gtest.h>

#include "AddressBookTesting.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl::testing {
namespace {

TEST(ReceiverListManagerTest, MembersAreNamedAfterTheirGroupsStoredAndRestoredForTheirUserOnly) {
  ScriptedSender sender;
  auto storeA = FakeKeyValueStore::create("20003");
  auto storeB = FakeKeyValueStore::create("20001");
  std::shared_ptr<KeyValueStore> current = storeA;
  auto manager = QKLReceiverListManager::create(sender.sender(), [&current] { return current; });
  EXPECT_FALSE(manager->organizations());

  std::shared_ptr<QKLGetReceiverListRsp> heard;
  manager->asyncFetchReceiverList().subscribe([&](const auto& reply) { heard = reply; }, [](const qkl::Error&) {});
  ASSERT_EQ(std::string(sender.requests.at(0)->className()), "QKLGetReceiverListReq");
  auto reply = std::make_shared<QKLGetReceiverListRsp>();
  reply->setOrganizations(std::make_shared<QKLReceiverListManager::Groups>(QKLReceiverListManager::Groups{groupV2("教务处", {1, 2})}));
  reply->setClasses(std::make_shared<QKLReceiverListManager::Groups>(
      QKLReceiverListManager::Groups{groupV2("三年级一班", {2}), groupV2("三年级二班", {3})}));
  sender.reply(reply);
  ASSERT_TRUE(heard);
  // Member 2 is listed in a class and in an organization as two objects, and each takes the name
  // of its own group.
  EXPECT_EQ(manager->classes()->at(0)->memberList()->at(0)->parentName(), "三年级一班");
  EXPECT_EQ(manager->organizations()->at(0)->memberList()->at(1)->parentName(), "教务处");

  auto restored = QKLReceiverListManager::create(nullptr, [&current] { return current; });
  ASSERT_TRUE(restored->classes());
  EXPECT_EQ(restored->classes()->size(), 2u);

  // A reply that comes once another user signed in lands nowhere.
  manager->asyncFetchReceiverList().subscribe([](const auto&) {}, [](const qkl::Error&) {});
  current = storeB;
  // Reads storeB, which holds no lists, so classes() stays null unless the late reply is wrongly
  // taken.
  manager->restore();
  sender.reply(reply);
  EXPECT_FALSE(manager->classes());
  EXPECT_FALSE(storeB->getValue(QKLReceiverListManager::kClassesKey));
}

}  // namespace
}  // namespace qkl::testing
