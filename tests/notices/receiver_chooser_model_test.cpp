// The receiver chooser's lists: served from the receiver list when it holds staff and classes,
// fetched once otherwise, and always copies so that ticking never marks the shared list.

#include <gtest/gtest.h>

#include "addressbook/AddressBookTesting.h"
#include "notices/QKLReceiverListViewModel.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl::testing {
namespace {

// The classes flag is set on each member and not on the group, and the name is the id as text, so
// a later check can tell an untouched member by "30001".
std::shared_ptr<QKLGroupV2> groupOf(std::string name, std::vector<int64_t> ids, bool classes) {
  auto g = std::make_shared<QKLGroupV2>();
  g->setGroupName(std::move(name));
  auto members = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
  for (int64_t id : ids) {
    auto m = std::make_shared<QKLMember>();
    m->setUserId(id);
    m->setName(std::to_string(id));
    m->setIsGroup(classes);
    members->push_back(m);
  }
  g->setMemberList(members);
  return g;
}

// With withClasses false the class list is set but empty, which gives the half-filled state where
// staff are held and a fetch is still needed.
std::shared_ptr<QKLGetReceiverListRsp> listReply(bool withClasses) {
  auto reply = std::make_shared<QKLGetReceiverListRsp>();
  reply->setOrganizations(std::make_shared<QKLReceiverListManager::Groups>(
      QKLReceiverListManager::Groups{groupOf("教务处", {30001, 30002}, false)}));
  reply->setClasses(std::make_shared<QKLReceiverListManager::Groups>(
      withClasses ? QKLReceiverListManager::Groups{groupOf("三年级", {301}, true)} : QKLReceiverListManager::Groups{}));
  return reply;
}

class ReceiverChooserModelTest : public ::testing::Test {
 protected:
  // Runs a fetch; answers a request with `reply` when one went out.
  bool fetch(QKLReceiverListViewModel& model, std::shared_ptr<ProtocolStruct> reply) {
    // The fetch completes either from held lists, inside subscribe, or from the scripted reply, so
    // the result can be returned without waiting. The pending check matters: a caller expecting no
    // request passes a null reply, and it must not be delivered.
    bool completed = false;
    model.fetchReceiverList().subscribe([](const bool&) {}, [](const Error&) {}, [&completed] { completed = true; });
    if (sender_.pendingCount() > 0) sender_.reply(reply);
    return completed;
  }

  std::shared_ptr<KeyValueStore> store_ = FakeKeyValueStore::create("user");
  ScriptedSender sender_;
  // Declared after sender_ because its initializer uses it. The models of a test share this one
  // manager, which is how a second chooser sees what the first one fetched.
  std::shared_ptr<QKLReceiverListManager> manager_ =
      QKLReceiverListManager::create(sender_.sender(), [this] { return store_; });
};

// Three models run over one manager: the first reply brings staff only, the second adds classes,
// and the third finds both and stays at two requests.
TEST_F(ReceiverChooserModelTest, FetchesOnlyWhenAListIsEmptyAndHandsOutCopies) {
  QKLReceiverListViewModel model(manager_);
  EXPECT_FALSE(model.loaded());
  ASSERT_TRUE(fetch(model, listReply(false)));
  EXPECT_EQ(sender_.requests.size(), 1u);
  EXPECT_TRUE(model.loaded());
  EXPECT_TRUE(model.classes()->empty());

  // Classes still empty: the next chooser asks again, and then both lists are held.
  QKLReceiverListViewModel second(manager_);
  ASSERT_TRUE(fetch(second, listReply(true)));
  EXPECT_EQ(sender_.requests.size(), 2u);
  QKLReceiverListViewModel third(manager_);
  ASSERT_TRUE(fetch(third, nullptr));
  EXPECT_EQ(sender_.requests.size(), 2u) << "both lists held: nothing sent";

  ASSERT_EQ(third.organizations()->size(), 1u);
  auto copied = third.organizations()->front();
  EXPECT_NE(copied, manager_->organizations()->front());
  // Renaming the copied member checks the depth of the copy: a new group around the same member
  // objects would pass the pointer check above and still change the shared list here.
  copied->memberList()->front()->setName("改过");
  EXPECT_EQ(manager_->organizations()->front()->memberList()->front()->name(), std::optional<std::string>("30001"));
}

TEST_F(ReceiverChooserModelTest, AFailedFetchLeavesTheChooserUnloaded) {
  QKLReceiverListViewModel model(manager_);
  std::optional<Error> failed;
  model.fetchReceiverList().subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; }, [] {});
  // The error answers the one pending request, so the code that reaches the subscriber is the
  // server's 500, and the model must not count as loaded.
  sender_.fail(Error{kAppErrorDomain, 500, "服务器开小差了", {}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, 500);
  EXPECT_FALSE(model.loaded());
}

}  // namespace
}  // namespace qkl::testing
