// The group information's members: teachers and everybody else, each in pinyin order, members
// unknown to the address book left out, and the member fetch's outcomes.

#include "chat/QKLGroupInfoViewModel.h"

#include <gtest/gtest.h>

#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl::testing {
namespace {

// The sort key is passed apart from the name, so an expected order can be set without relying on
// how the name itself is read. In these tests role 1 lands in the teachers' section, while 0, 2
// and 3 share the other one.
std::shared_ptr<QKLPerson> person(int64_t id, const std::string& name, int32_t role, std::optional<std::string> pinyin) {
  auto made = std::make_shared<QKLPerson>();
  made->setUserId(id);
  made->setName(name);
  made->setRole(role);
  made->setPinyin(std::move(pinyin));
  return made;
}

// A person without a name becomes an empty string rather than being skipped, so the result has one
// entry per person and positions still line up with the model's rows.
std::vector<std::string> names(const QKLGroupInfoViewModel::People& people) {
  std::vector<std::string> out;
  for (const auto& p : people) out.push_back(p->name().value_or(""));
  return out;
}

class GroupInfoViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is installed before the chat manager is created, so that main-queue work runs when
    // a test drains it. The former queue is kept for TearDown.
    previous_ = MainQueue::setCurrent(queue_);
    QKLChatManager::Environment environment;
    environment.client = client_;
    environment.loginUserId = [] { return std::optional<int64_t>(20001); };
    environment.imPassword = "configured";
    chat_ = QKLChatManager::create(environment);
    for (auto p : {person(1, "王老师", 1, "wang"), person(2, "安老师", 1, "an"), person(3, "李妈妈", 0, "li"),
                   person(4, "张小明", 2, "zhang"), person(5, "陈校长", 3, "chen"), person(6, "无名", 0, ""),
                   person(7, "又无名", 0, "")}) {
      book_[p->userId()] = p;
    }
  }
  void TearDown() override {
    // The chat manager is released while the test's queue is still the current one; only then does
    // the former queue come back.
    chat_.reset();
    MainQueue::setCurrent(previous_);
  }
  QKLGroupInfoViewModel::Services services() {
    QKLGroupInfoViewModel::Services s;
    s.chat = chat_;
    // The book is searched at call time. An id it lacks yields null, which is how the model learns
    // that a member is to be left out.
    s.personWithUID = [this](int64_t id) -> std::shared_ptr<QKLPerson> {
      auto it = book_.find(id);
      return it == book_.end() ? nullptr : it->second;
    };
    // The flag is read on each call, so a test can turn it off after the model was built.
    s.addressBookHasGroups = [this] { return hasGroups_; };
    // The callback is dropped without being called. A load that waited for the address book would
    // therefore not complete; the count shows that the fetch was asked for.
    s.fetchAddressBook = [this](const std::function<void()>&) { ++fetches_; };
    return s;
  }
  // The subscription writes to the local `failed` through a reference, so the queue has to be
  // drained before this returns. No value means that no error arrived, which is not yet
  // completion; pass `completed` to check that as well.
  std::optional<Error> load(QKLGroupInfoViewModel& model, const std::string& group, bool* completed = nullptr) {
    std::optional<Error> failed;
    model.fetchMemberListWithGroupId(group).subscribe([](const bool&) {}, [&](const Error& e) { failed = e; },
                                                      [completed] { if (completed) *completed = true; });
    queue_->runUntilIdle();
    return failed;
  }

  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
  std::map<int64_t, std::shared_ptr<QKLPerson>> book_;
  bool hasGroups_ = true;
  int fetches_ = 0;
};

TEST_F(GroupInfoViewModelTest, TeachersFirstEachSectionInPinyinOrderUnknownMembersLeftOut) {
  // Nine member ids, of which 99 and admin are not in the book, leave seven people. Id 6 stands
  // before 7 because those two have equal sort keys and must keep this order.
  client_->serverGroups = {std::make_shared<ImGroup>(
      ImGroup{"class301", "三年级一班", {"6", "1", "3", "99", "admin", "7", "4", "5", "2"}, {"6", "1", "3", "99", "admin", "7", "4", "5", "2"}})};
  chat_->asyncLogin();
  queue_->runUntilIdle();
  QKLGroupInfoViewModel model(services());
  bool completed = false;
  ASSERT_FALSE(load(model, "class301", &completed));
  EXPECT_TRUE(completed);
  EXPECT_EQ(names(model.teacherArray()), (std::vector<std::string>{"安老师", "王老师"}));
  // Pupils and staff are listed with the parents; empty pinyin last, in member order.
  EXPECT_EQ(names(model.otherPersonArray()), (std::vector<std::string>{"陈校长", "李妈妈", "张小明", "无名", "又无名"}));
  EXPECT_EQ(model.totalPersonCount(), 7);
  // Sections count from 1, rows from 0. The two teachers and five others add up to the total of 7.
  EXPECT_EQ(model.personCountWithSection(1), 2);
  EXPECT_EQ(model.personCountWithSection(2), 5);
  EXPECT_EQ(QKLGroupInfoViewModel::titleStringWithIndexPath(1), "老师");
  EXPECT_EQ(QKLGroupInfoViewModel::titleStringWithIndexPath(2), "家长");
  // The second section has rows 0 to 4, so row 5 is the first one past its end and gives no name.
  EXPECT_EQ(model.nameWithIndexPath(2, 5), std::nullopt);
  EXPECT_EQ(model.userLinkWithIndexPath(1, 0).value_or(""), "qkl://user?userId=2&avatarURL=&isSingleChat=0");
  EXPECT_EQ(fetches_, 0);
}

TEST_F(GroupInfoViewModelTest, EmptyOfflineAndFailedLoads) {
  QKLGroupInfoViewModel model(services());
  // Signed out of the chat: nil members, empty lists, complete.
  bool completed = false;
  ASSERT_FALSE(load(model, "class301", &completed));
  EXPECT_TRUE(completed);
  EXPECT_EQ(model.totalPersonCount(), 0);
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {"1"}, {"1"}})};
  chat_->asyncLogin();
  queue_->runUntilIdle();
  hasGroups_ = false;
  ASSERT_FALSE(load(model, "class301"));
  EXPECT_EQ(fetches_, 1) << "an address book without groups is fetched, not waited for";
  EXPECT_EQ(model.totalPersonCount(), 1);
  // class999 is not among the groups the client served at login, so its members have to be asked
  // for and the scripted error becomes the outcome of the load.
  client_->groupInfoError = ImError{kImErrorNotFound, ""};
  auto failed = load(model, "class999");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, "获取群信息失败");
}

}  // namespace
}  // namespace qkl::testing
