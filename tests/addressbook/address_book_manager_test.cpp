/*
 * Checks how the address book manager fetches, indexes, stores, reloads and forgets a user's book.
 * The fixture joins the manager to a scripted sender and to a store that it looks up through a
 * callback, so a test changes user by assigning current_. A fetch starts with startFetch(), stays
 * open while the test changes the state around it, and ends with the sender's reply() or fail().
 * The results are then read in three places: the recorded outcome, the manager's map of contacts,
 * and the copy in the store.
 */
#include "addressbook/AddressBookManager.h"

#include <gtest/gtest.h>

#include "AddressBookTesting.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl::testing {
namespace {

class AddressBookManagerTest : public ::testing::Test {
 protected:
  // The callback reads current_ each time it is called, so a later assignment to current_ reaches
  // the manager without building a new one.
  void SetUp() override { manager_ = AddressBookManager::create(sender_.sender(), [this] { return current_; }); }

  // Subscribes to a fetch and records how it ended.
  struct Outcome {
    bool completed = false;
    std::optional<qkl::Error> error;
  };
  std::shared_ptr<Outcome> startFetch() {
    // Shared with the callbacks, because they run after startFetch() has returned, and a test may
    // ignore the returned pointer.
    auto outcome = std::make_shared<Outcome>();
    // A fetch only completes or fails; the book itself is read from the manager, so a value sent
    // here counts as a failure.
    manager_->asyncFetch().subscribe([](const bool&) { ADD_FAILURE() << "the fetch sends no value"; },
                                     [outcome](const qkl::Error& e) { outcome->error = e; },
                                     [outcome] { outcome->completed = true; });
    return outcome;
  }
  std::shared_ptr<QKLAddressBook> stored(const std::shared_ptr<FakeKeyValueStore>& store) {
    return store->get<std::shared_ptr<QKLAddressBook>>(AddressBookManager::kStoreKey).value_or(nullptr);
  }

  // The order of these members matters: current_ is initialised from storeA_, and manager_ comes
  // last so that it is destroyed before the sender and the store pointer its callbacks use.
  std::shared_ptr<FakeKeyValueStore> storeA_ = FakeKeyValueStore::create("20001");
  std::shared_ptr<FakeKeyValueStore> storeB_ = FakeKeyValueStore::create("20002");
  std::shared_ptr<KeyValueStore> current_ = storeA_;
  ScriptedSender sender_;
  std::shared_ptr<AddressBookManager> manager_;
};

TEST_F(AddressBookManagerTest, AFetchReplacesSavesAndIndexesTheBookAndTheLastListingOfAnIdWins) {
  auto first = person(7, "张三", "13800000007");
  // Equal in content to first but a separate object, so the pointer comparison below can tell
  // which listing the map kept.
  auto again = person(7, "张三", "13800000007");
  auto outcome = startFetch();
  ASSERT_EQ(sender_.requests.size(), 1u);
  EXPECT_EQ(std::string(sender_.requests[0]->className()), "QKLGetAddressBookReq");
  sender_.reply(bookReply(book({group("三年级一班", {first, person(8, "李四")}), group("三年级二班", {again})})));

  EXPECT_TRUE(outcome->completed);
  EXPECT_TRUE(manager_->hasLoaded());
  EXPECT_EQ(manager_->personWithUID(7), again) << "the same object as the later group's";
  EXPECT_EQ(manager_->personWithUID(8)->name(), "李四");
  EXPECT_EQ(manager_->personWithUID(9), nullptr);
  // Three listings with the ids 7, 8 and 7 give two entries.
  EXPECT_EQ(manager_->addressMap().size(), 2u);
  auto kept = stored(storeA_);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->groupList()->size(), 2u);

  // A new manager over the same store reads the book back and indexes it.
  auto reread = AddressBookManager::create(nullptr, [this] { return current_; });
  ASSERT_TRUE(reread->personWithUID(8));
  EXPECT_EQ(reread->personWithUID(8)->tel(), "");
}

TEST_F(AddressBookManagerTest, AFailedFetchKeepsTheEarlierBookItsMapAndItsStoredCopy) {
  startFetch();
  sender_.reply(bookReply(book({group("三年级一班", {person(7, "张三")})})));
  // Counted after the first fetch has saved, so an equal count at the end means that the failed
  // fetch did not even try to write.
  const int writes = storeA_->writeAttempts();

  auto outcome = startFetch();
  const qkl::Error timedOut{qkl::kURLErrorDomain, qkl::kURLErrorTimedOut, "请求超时", {}};
  sender_.fail(timedOut);

  EXPECT_FALSE(outcome->completed);
  EXPECT_EQ(outcome->error, timedOut) << "the sender's error, unchanged";
  ASSERT_TRUE(manager_->personWithUID(7));
  EXPECT_TRUE(manager_->hasLoaded());
  EXPECT_EQ(storeA_->writeAttempts(), writes);
  EXPECT_TRUE(stored(storeA_));
}

// The persons do not count: a single group with nobody in it is enough, while a missing book, a
// missing list and a list of size zero all give false.
TEST_F(AddressBookManagerTest, HasLoadedWantsAtLeastOneGroup) {
  struct Case {
    const char* name;
    std::shared_ptr<QKLAddressBook> book;
    bool loaded;
  };
  auto withoutList = std::make_shared<QKLAddressBook>();
  const Case cases[] = {
      {"no book", nullptr, false},
      {"no group list", withoutList, false},
      {"empty group list", book({}), false},
      {"an empty group", book({group("三年级一班", {})}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->setAddressBook(c.book);
    EXPECT_EQ(manager_->hasLoaded(), c.loaded);
  }
}

// A reply belongs to the user it was asked for: once another store is open, or none, it lands
// nowhere, and the next user's book is what that user's store holds.
TEST_F(AddressBookManagerTest, AReplyForThePreviousUserIsDropped) {
  struct Case {
    const char* name;
    bool nextUser;
  };
  for (const Case& c : {Case{"role switch", true}, Case{"sign-out", false}}) {
    SCOPED_TRACE(c.name);
    current_ = storeA_;
    // Emptied so that a book found in storeA_ at the end could only come from the late reply; the
    // load below also clears what the previous case left in the manager.
    storeA_->removeAll();
    storeB_->put(AddressBookManager::kStoreKey, book({group("B", {person(30, "王五")})}));
    manager_->loadAddressBook();
    // The request goes out while storeA_ is current; the switch below happens before its reply.
    auto outcome = startFetch();

    current_ = c.nextUser ? std::shared_ptr<KeyValueStore>(storeB_) : nullptr;
    if (c.nextUser) {
      manager_->loadAddressBook();
    } else {
      manager_->clear();
    }
    sender_.reply(bookReply(book({group("A", {person(7, "张三")})})));

    // A dropped reply still ends the fetch normally, so the caller is not left waiting and sees no
    // error.
    EXPECT_TRUE(outcome->completed);
    EXPECT_EQ(manager_->personWithUID(7), nullptr);
    // Contact 30 comes from storeB_, so it is found after the role switch and not after the
    // sign-out, where clear() left the map empty.
    EXPECT_EQ(manager_->personWithUID(30) != nullptr, c.nextUser);
    EXPECT_FALSE(stored(storeA_));
    ASSERT_TRUE(stored(storeB_));
    EXPECT_EQ(stored(storeB_)->groupList()->at(0)->groupName(), "B");
  }
}

TEST_F(AddressBookManagerTest, LoadingFindsNothingOrAnUnreadableValue_BookAndMapAreEmpty) {
  struct Case {
    const char* name;
    // A plain function pointer, which a lambda converts to only without captures; the store is
    // therefore passed in.
    void (*prepare)(FakeKeyValueStore& store);
  };
  const Case cases[] = {
      {"nothing stored", [](FakeKeyValueStore& store) { store.remove(AddressBookManager::kStoreKey); }},
      {"another kind of value", [](FakeKeyValueStore& store) { store.put(AddressBookManager::kStoreKey, std::string("x")); }},
      {"disk fault", [](FakeKeyValueStore& store) { store.setFailReads(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the disk fault first, so that the cases do not depend on their order.
    storeA_->setFailReads(false);
    storeA_->put(AddressBookManager::kStoreKey, book({group("A", {person(7, "张三")})}));
    // A book has to be held before the bad load, or an empty map afterwards would prove nothing.
    manager_->loadAddressBook();
    ASSERT_TRUE(manager_->personWithUID(7));

    c.prepare(*storeA_);
    manager_->loadAddressBook();
    EXPECT_FALSE(manager_->addressBook());
    EXPECT_EQ(manager_->personWithUID(7), nullptr) << "the map names no contact of a book no longer held";
  }
  storeA_->setFailReads(false);
}

TEST_F(AddressBookManagerTest, SaveAndClear) {
  current_ = nullptr;
  manager_->setAddressBook(book({group("A", {person(7, "张三")})}));
  manager_->save();  // no store: nothing happens
  current_ = storeA_;
  manager_->generateAddressMap();
  // The map and the book share their person objects, so a change made through the lookup is part
  // of what save() writes.
  manager_->personWithUID(7)->setAvatarUrl("http://127.0.0.1:8082/avatar/7.jpg");
  manager_->save();
  EXPECT_EQ(stored(storeA_)->groupList()->at(0)->personList()->at(0)->avatarUrl(), "http://127.0.0.1:8082/avatar/7.jpg");

  manager_->clear();
  EXPECT_FALSE(manager_->hasLoaded());
  EXPECT_EQ(manager_->personWithUID(7), nullptr);
  // With no book held, save() must leave the stored copy as it is.
  manager_->save();
  EXPECT_TRUE(stored(storeA_)) << "sign-out leaves the stored book for the next sign-in";
}

}  // namespace
}  // namespace qkl::testing
