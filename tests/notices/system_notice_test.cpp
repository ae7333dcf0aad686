// The system notice: shown once per phone, whoever is signed in, never asked for signed out.

#include "notices/QKLSystemNoticeManager.h"

#include <gtest/gtest.h>

#include "addressbook/AddressBookTesting.h"
#include "protocol/notices/NoticesTypes.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl::testing {
namespace {

// A title or content that is nullopt is left unset on the notice and not set to an empty text,
// because the manager treats the two differently.
std::shared_ptr<QKLGetSystemNoticeRsp> notice(int64_t id, std::optional<std::string> title, std::optional<std::string> content) {
  auto n = std::make_shared<QKLSystemNotice>();
  n->setNoticeId(id);
  if (title) n->setTitle(*title);
  if (content) n->setContent(*content);
  auto reply = std::make_shared<QKLGetSystemNoticeRsp>();
  reply->setSystemNotice(n);
  return reply;
}

class SystemNoticeTest : public ::testing::Test {
 protected:
  // Each call builds a new manager over the same sender, store and alert list. Calling it twice
  // therefore stands for a restart: only what was written to common_ carries over.
  std::shared_ptr<QKLSystemNoticeManager> make() {
    QKLSystemNoticeManager::Environment e;
    e.send = sender_.sender();
    e.commonStore = [this] { return common_; };
    e.signedIn = [this] { return signedIn_; };
    e.alert = [this](const std::optional<std::string>& title, const std::optional<std::string>& message, const std::string& button) {
      // An absent title or message is written as "-", so the joined text tells it from one that is
      // present but empty.
      alerts_.push_back(title.value_or("-") + "|" + message.value_or("-") + "|" + button);
    };
    return QKLSystemNoticeManager::create(e);
  }

  ScriptedSender sender_;
  std::shared_ptr<FakeKeyValueStore> common_ = FakeKeyValueStore::create("common");
  bool signedIn_ = true;
  std::vector<std::string> alerts_;
};

TEST_F(SystemNoticeTest, ShownOncePerPhoneAcrossRestartsAndUsers) {
  auto first = make();
  first->getSystemNotice();
  sender_.reply(notice(7, "系统通知", "周六维护"));
  EXPECT_EQ(alerts_, std::vector<std::string>{"系统通知|周六维护|知道了"});
  // The mark of a shown notice is its id in decimal, used both as key and as value in the store
  // common to the phone's users.
  EXPECT_EQ(common_->get<std::string>("7"), "7");

  auto restarted = make();  // a restart, or another user of the phone
  restarted->getSystemNotice();
  // The restarted manager still asks and gets notice 7 again; the mark in the store is what keeps
  // the alert count at 1.
  sender_.reply(notice(7, "系统通知", "周六维护"));
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(SystemNoticeTest, RepliesWithoutANoticeOrTextAndFailures) {
  auto manager = make();
  // The cases share one manager and store, and none may alert. Only the last leaves a mark, since
  // it has a real id though nothing to show.
  struct Case {
    const char* name;
    std::shared_ptr<QKLGetSystemNoticeRsp> reply;
    bool recorded;
  } cases[] = {
      {"id 0 is no notice", notice(0, "标题", "内容"), false},
      {"no notice at all", std::make_shared<QKLGetSystemNoticeRsp>(), false},
      {"no title, no content: seen, not shown", notice(8, std::nullopt, std::nullopt), true},
  };
  for (const Case& c : cases) {
    manager->getSystemNotice();
    sender_.reply(c.reply);
    // A reply without a notice is looked up under "0", the key an unset id would have produced, so
    // a stray mark for it would be noticed.
    EXPECT_EQ(common_->getValue(c.reply->systemNotice() ? std::to_string(c.reply->systemNotice()->noticeId()) : "0").has_value(),
              c.recorded)
        << c.name;
  }
  manager->getSystemNotice();
  sender_.fail(Error{kAppErrorDomain, 500, "x", {}});
  EXPECT_TRUE(alerts_.empty());

  manager->getSystemNotice();
  sender_.reply(notice(9, std::string(), std::nullopt));
  EXPECT_EQ(alerts_, std::vector<std::string>{"|-|知道了"}) << "an empty title still counts as present";
}

TEST_F(SystemNoticeTest, NotAskedForSignedOut) {
  // Set before the request is made; the environment's signedIn reads this flag when called.
  signedIn_ = false;
  auto manager = make();
  manager->getSystemNotice();
  EXPECT_TRUE(sender_.requests.empty());
}

}  // namespace
}  // namespace qkl::testing
