/*
 * Exercises the two ways the channel center hands homework on: a channel that holds its last
 * value, and a subject that passes values only to those subscribed at the time. A listener on the
 * channel empties it before following, so an older homework does not reach it. The tests compare
 * the ids collected by callbacks with the ids published afterwards.
 */
#include "channels/QKLChannelCenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/SignalOperators.h"
#include "protocol/notices/NoticesTypes.h"
#include "protocol/zq/ZqTypes.h"

namespace {

// A list screen's listener, following the center's convention: clear the held item, then follow
// ignoring empty values.
class HomeworkList {
 public:
  // The null goes out before the subscription; in the other order a homework still held by the
  // channel could arrive as if it were new.
  explicit HomeworkList(const QKLChannelCenter& center) {
    center.postHomeworkChannel().leadingTerminal().sendNext(nullptr);
    subscription_ = center.postHomeworkChannel()
                        .followingTerminal()
                        .signal()
                        .filter([](const std::shared_ptr<QKLHomework>& h) { return h != nullptr; })
                        .subscribeNext([this](const std::shared_ptr<QKLHomework>& h) { received.push_back(h->homeworkId()); });
  }
  // The callback captures this, so the subscription must end before received is destroyed.
  ~HomeworkList() { subscription_.dispose(); }

  std::vector<int64_t> received;

 private:
  qkl::Disposable subscription_;
};

std::shared_ptr<QKLHomework> homework(int64_t id) {
  auto h = std::make_shared<QKLHomework>();
  h->setHomeworkId(id);
  return h;
}

TEST(ChannelCenterTest, ListenersSeeOnlyHomeworkPublishedAfterThem) {
  QKLChannelCenter center;
  center.postHomeworkChannel().leadingTerminal().sendNext(homework(1));

  HomeworkList early(center);
  EXPECT_TRUE(early.received.empty()) << "created after homework 1 was published";
  center.postHomeworkChannel().leadingTerminal().sendNext(homework(2));
  EXPECT_EQ(early.received, std::vector<int64_t>{2});

  HomeworkList late(center);  // clears homework 2; the early list ignores the empty value
  EXPECT_TRUE(late.received.empty());
  EXPECT_EQ(early.received, std::vector<int64_t>{2});
  center.postHomeworkChannel().leadingTerminal().sendNext(homework(3));
  EXPECT_EQ(early.received, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(late.received, std::vector<int64_t>{3});
}

TEST(ChannelCenterTest, SubjectReachesCurrentSubscribersOnly) {
  QKLChannelCenter center;
  auto item = std::make_shared<ZQHomework>();
  item->setHomeworkId(5);
  center.postHomeworkCheckingSubject().sendNext(item);
  std::vector<int64_t> seen;
  auto subscription = center.postHomeworkCheckingSubject().signal().subscribeNext(
      [&seen](const std::shared_ptr<ZQHomework>& h) { if (h) seen.push_back(h->homeworkId()); });
  // A null can be sent on the subject as well, hence the check in the callback before homeworkId()
  // is read.
  center.postHomeworkCheckingSubject().sendNext(nullptr);
  center.postHomeworkCheckingSubject().sendNext(item);
  // One 5 for two sends of the item: the first went out before this subscription existed.
  EXPECT_EQ(seen, std::vector<int64_t>{5});
  subscription.dispose();
}

}  // namespace
