/*
 * Checks how notifications travel from a post to its observers, both through callbacks and through
 * signals. Delivery happens inside the post call and on the posting thread, so the tests can
 * compare results as soon as a post returns. Removing an observer or disposing a subscription
 * takes effect at once, even in the middle of a post.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NotificationCenter.h"

namespace qkl {
namespace {

TEST(NotificationCenterTest, DeliversNamedNotificationsWithUserInfoInOrder) {
  NotificationCenter center;
  std::vector<std::string> log;
  center.addObserver(kApplicationWillEnterForegroundNotification, [&](const Notification& n) {
    log.push_back("first " + std::any_cast<std::string>(n.userInfo.at("reason")));
  });
  center.addObserver("", [&](const Notification& n) { log.push_back("any " + n.name); });
  center.addObserver(kApplicationWillEnterForegroundNotification, [&](const Notification&) { log.push_back("second"); });

  center.post(kApplicationWillEnterForegroundNotification, {{"reason", std::string("tap")}});
  center.post(kApplicationDidEnterBackgroundNotification);
  // Within one post, observers run in the order they were added, which is why the "any" entry
  // stands between "first" and "second".
  EXPECT_EQ(log, (std::vector<std::string>{"first tap", "any UIApplicationWillEnterForegroundNotification", "second",
                                           "any UIApplicationDidEnterBackgroundNotification"}));
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalledEvenDuringAPost) {
  NotificationCenter center;
  int first = 0, second = 0;
  // Declared before the first observer because its callback captures this token by reference, and
  // it is filled in only further down.
  Disposable secondToken;
  Disposable firstToken = center.addObserver("PlayerDidStopped", [&](const Notification&) {
    ++first;
    // The second observer is registered but has not had its turn in this post, so its count must
    // stay 0.
    center.removeObserver(secondToken);
  });
  secondToken = center.addObserver("PlayerDidStopped", [&](const Notification&) { ++second; });
  center.post("PlayerDidStopped");
  center.removeObserver(firstToken);
  center.post("PlayerDidStopped");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(NotificationCenterTest, SignalLastsAsLongAsItsSubscription) {
  NotificationCenter center;
  std::vector<std::thread::id> threads;
  Disposable subscription = center.notifications(kApplicationWillTerminateNotification).subscribeNext([&](const Notification&) {
    threads.push_back(std::this_thread::get_id());
  });
  std::thread poster([&] { center.post(kApplicationWillTerminateNotification); });
  // Read before the join, since a joined std::thread no longer reports the id of its thread.
  const auto posterId = poster.get_id();
  poster.join();
  subscription.dispose();
  // Posted from the test thread after disposal: if it were still delivered, a second thread id
  // would be in the list.
  center.post(kApplicationWillTerminateNotification);
  EXPECT_EQ(threads, std::vector<std::thread::id>{posterId});  // synchronous, on the posting thread
}

}  // namespace
}  // namespace qkl
