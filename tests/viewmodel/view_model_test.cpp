/*
 * Saves view models' declared properties into key-value stores and restores them into fresh
 * instances, checking the keys, what a save clears and what a restore leaves alone. The test
 * models register the addresses of their members in their constructors, and the fixture opens a
 * user store and hands each model the storage manager before it saves or restores. The tests write
 * through one instance, or straight into the store, and read back through another. Keys begin with
 * the class name of the concrete object, which keeps models of different classes apart.
 */
#include "viewmodel/ViewModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "storage/StorageTestSupport.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "session/QKLCookie.h"
#include "foundation/Subject.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/CheckNSCoding.h"

namespace {

using Users = std::vector<std::shared_ptr<QKLUserInfo>>;

std::shared_ptr<QKLUserInfo> user(int64_t id) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  return info;
}

// Has a property of each kind: a shared list that may be null, a plain number, an optional text, a
// private number and one that cannot be archived. Registration passes pointers to this object's
// members, so it holds for this instance alone.
class ListViewModel : public ViewModel {
 public:
  ListViewModel() {
    persistProperty("users", &users);
    persistProperty("page", &page);
    persistProperty("title", &title);
    persistProperty("totalCount", &totalCount_);  // read-only outside, with storage
    // Declared without a pointer: the name appears in propertyKeys() and a save clears its key,
    // but no value is written for it.
    declareUnarchivableProperty("refreshSignal");
    // "isEmpty" is derived from users: not declared, never stored.
  }
  bool isEmpty() const { return !users || users->empty(); }
  int64_t totalCount() const { return totalCount_; }
  void setTotalCountFromServer(int64_t n) { totalCount_ = n; }

  std::shared_ptr<Users> users;
  int page = 0;
  std::optional<std::string> title;
  qkl::Subject<int> refreshSignal;

 private:
  int64_t totalCount_ = 0;
};

// The base constructor runs first, so "page" is registered twice for the same member. It still
// gives one key, with this class's name in front.
class HomeworkListViewModel : public ListViewModel {
 public:
  HomeworkListViewModel() {
    persistProperty("classId", &classId);
    persistProperty("page", &page);  // declared again: counts once
  }
  int64_t classId = 0;
};

// Differs from its base in nothing but the class name, which is enough to give it keys of its own.
class NoticeListViewModel : public ListViewModel {};

class ViewModelTest : public ::testing::Test {
 protected:
  // userStore() dereferences the manager's user store, so one must be loaded before a test body
  // runs.
  void SetUp() override {
    manager_ = phone_.launch();
    manager_->loadUserDB("1");
  }
  template <class VM>
  std::unique_ptr<VM> make() {
    auto vm = std::make_unique<VM>();
    // The model gets a raw pointer; the fixture keeps ownership, and models local to a test body
    // are gone before the manager is.
    vm->setStorageManager(manager_.get());
    return vm;
  }
  KeyValueStore& userStore() { return *manager_->userDB(); }

  // Members are destroyed in reverse order, so the manager launched from the phone goes before the
  // phone.
  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> manager_;
};

TEST_F(ViewModelTest, SaveAndRestoreThroughANewInstance) {
  auto vm = make<ListViewModel>();
  vm->users = std::make_shared<Users>(Users{user(1), user(2), user(3)});
  vm->page = 4;
  vm->title = "通知";
  vm->setTotalCountFromServer(30);
  vm->saveToUserDomain();

  // A new instance starts with null users and zeros, so the values checked below can come from
  // nowhere but the store.
  auto again = make<ListViewModel>();
  again->restoreFromUserDomain();
  ASSERT_TRUE(again->users);
  ASSERT_EQ(again->users->size(), 3u);
  EXPECT_EQ((*again->users)[2]->userId(), 3);
  EXPECT_EQ(again->page, 4);
  EXPECT_EQ(again->title, "通知");
  EXPECT_EQ(again->totalCount(), 30);
}

TEST_F(ViewModelTest, KeysAndWhatIsRemoved) {
  auto vm = make<ListViewModel>();
  EXPECT_EQ(vm->storageKey("users"), "ListViewModel_users");
  EXPECT_EQ(vm->propertyKeys(), (std::set<std::string>{"users", "page", "title", "totalCount", "refreshSignal"}));

  // Stale values under keys that the next save must clear.
  userStore().put("ListViewModel_title", std::string("old"));
  userStore().put("ListViewModel_refreshSignal", 1);
  userStore().put("ListViewModel_users", Users{user(9)});
  // A null list and an empty optional remove their old entries, while page is a plain int and its
  // 0 is stored as a value.
  vm->saveToUserDomain();  // users and title are none
  EXPECT_FALSE(userStore().getValue("ListViewModel_users"));
  EXPECT_FALSE(userStore().getValue("ListViewModel_title"));
  EXPECT_FALSE(userStore().getValue("ListViewModel_refreshSignal"));
  EXPECT_EQ(userStore().get<int>("ListViewModel_page"), 0);
  EXPECT_FALSE(userStore().getValue("ListViewModel_isEmpty"));

  // A restore leaves the unarchivable property as the constructor made it, and properties
  // without a stored value untouched.
  auto again = make<ListViewModel>();
  again->title = "kept";
  // The save above stored page 0; left in place, it would replace the 8 set next.
  userStore().remove("ListViewModel_page");
  again->page = 8;
  again->restoreFromUserDomain();
  EXPECT_EQ(again->title, "kept");
  EXPECT_EQ(again->page, 8);
}

TEST_F(ViewModelTest, SubclassesKeepSeparateCopiesOfTheBaseProperties) {
  auto homework = make<HomeworkListViewModel>();
  auto notices = make<NoticeListViewModel>();
  homework->page = 2;
  homework->classId = 66;
  notices->page = 5;
  homework->saveToUserDomain();
  notices->saveToUserDomain();
  EXPECT_EQ(userStore().get<int>("HomeworkListViewModel_page"), 2);
  EXPECT_EQ(userStore().get<int>("NoticeListViewModel_page"), 5);
  EXPECT_FALSE(userStore().getValue("ListViewModel_page"));
  EXPECT_EQ(homework->propertyKeys().count("page"), 1u);

  std::vector<std::string> walk;
  // The walk starts at the most derived class and follows declaration order within each class.
  // Setting stop ends it after the current property, so "users" is still recorded but the base's
  // remaining properties are not reached.
  homework->enumeratePropertiesUsingBlock([&](const ViewModel::PropertyDeclaration& d, bool* stop) {
    walk.push_back(d.declaringClass + "." + d.name);
    if (d.name == "users") *stop = true;
  });
  EXPECT_EQ(walk, (std::vector<std::string>{"HomeworkListViewModel.classId", "HomeworkListViewModel.page",
                                            "ListViewModel.users"}));
}

// One element of the wrong type refuses the whole list: "mixed" holds one user and one person, and
// the three users set beforehand stay. An empty list has no wrong element, so it is accepted and
// replaces them.
TEST_F(ViewModelTest, ExpectDictTakesOnlyListsOfTheExpectedType) {
  const ViewModel::ExpectDict expect = {{"users", ViewModel::expectType<QKLUserInfo>()}};
  struct Case {
    const char* name;
    qkl::ArchiveValue stored;
    size_t expectedSize;  // SIZE_MAX: the property kept its value
  };
  auto person = std::make_shared<QKLPerson>();
  const std::vector<Case> cases = {
      {"other records", qkl::archiveEncode(std::vector<std::shared_ptr<QKLPerson>>{person}), SIZE_MAX},
      {"mixed", qkl::ArchiveValue::list({qkl::archiveEncode(user(1)), qkl::archiveEncode(person)}), SIZE_MAX},
      {"empty", qkl::archiveEncode(Users{}), 0},
      {"users", qkl::archiveEncode(Users{user(1), user(2)}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    userStore().putValue("ListViewModel_users", c.stored);
    auto vm = make<ListViewModel>();
    // Three users, so that a kept list cannot be confused with the accepted ones of size 0 and 2.
    vm->users = std::make_shared<Users>(Users{user(5), user(6), user(7)});
    vm->restoreFromUserDomainWithExpectDict(expect);
    ASSERT_TRUE(vm->users);
    EXPECT_EQ(vm->users->size(), c.expectedSize == SIZE_MAX ? 3 : c.expectedSize);
  }
}

TEST_F(ViewModelTest, AStoredValueOfAnotherKindLeavesTheProperty) {
  struct Case {
    const char* name;
    const char* key;
    qkl::ArchiveValue stored;
  };
  const std::vector<Case> cases = {
      {"a text for a number", "ListViewModel_page", qkl::ArchiveValue::string("4")},
      {"other records for users", "ListViewModel_users",
       qkl::archiveEncode(std::vector<std::shared_ptr<QKLPerson>>{std::make_shared<QKLPerson>()})},
      {"a number for a text", "ListViewModel_title", qkl::ArchiveValue::integer(7)},
      {"a stored null", "ListViewModel_users", qkl::ArchiveValue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    userStore().putValue(c.key, c.stored);
    auto vm = make<ListViewModel>();
    vm->users = std::make_shared<Users>(Users{user(5)});
    vm->page = 8;
    vm->title = "kept";
    vm->restoreFromUserDomain();
    ASSERT_TRUE(vm->users);
    EXPECT_EQ(vm->users->size(), 1u);
    EXPECT_EQ(vm->page, 8);
    EXPECT_EQ(vm->title, "kept");
    // Each case must meet its own bad value alone, not one left by the case before.
    userStore().remove(c.key);
  }
}

TEST_F(ViewModelTest, CommonDomainAndNoUserStore) {
  auto vm = make<ListViewModel>();
  vm->page = 3;
  vm->saveToCommonDomain();
  EXPECT_EQ(manager_->commonDB()->get<int>("ListViewModel_page"), 3);
  // Unlike a save to the user domain, which removes the key, a save to the common domain leaves an
  // entry for an empty title. Restoring that entry does not overwrite "kept" below.
  EXPECT_TRUE(manager_->commonDB()->getData("ListViewModel_title")) << "none is stored as none";
  auto again = make<ListViewModel>();
  again->title = "kept";
  again->restoreFromCommonDomain();
  EXPECT_EQ(again->page, 3);
  EXPECT_EQ(again->title, "kept");

  // The store is closed while the manager still hands it out, then detached. Saving and restoring
  // without a user store must do nothing and leave page at 3.
  manager_->userDB()->close();
  manager_->setUserDB(nullptr);
  vm->saveToUserDomain();
  vm->restoreFromUserDomain();
  EXPECT_EQ(vm->page, 3);
}

// The question is whether a class itself can be archived. ListViewModel cannot, although its
// properties are stored one by one.
TEST(CheckNSCodingTest, AnswersFromTheArchiveRegistry) {
  EXPECT_FALSE(isImplemenNSCoding("NSObject"));
  EXPECT_FALSE(isImplemenNSCoding("ListViewModel"));
  EXPECT_TRUE(isImplemenNSCoding("QKLUserInfo"));
  EXPECT_TRUE(isImplemenNSCoding("QKLCookie"));
  EXPECT_TRUE(isImplemenNSCoding<QKLClassInfoExtension>()) << "its superclass archives";
  EXPECT_FALSE(isImplemenNSCoding<ListViewModel>());
}

}  // namespace
