// A share into the class circle reaches the development server's feed list.

#include <gtest/gtest.h>

#include "devserver/circle/CircleService.h"
#include "integration/SessionFixture.h"
#include "share/QKLClassCircleActivity.h"

namespace qkl {
namespace {

class ClassCircleShareTest : public testing::SessionFixture {};

TEST_F(ClassCircleShareTest, ThePostAppearsOnTheFeedList) {
  // The service finds the poster by user id in the server's own data. The lambda keeps its own
  // shared pointer to the server, so the lookup does not depend on the fixture's member.
  devserver::CircleService circle([server = server_](int64_t userId) { return server->data().userInfo(userId); });
  server_->addService(circle.asService());
  ASSERT_FALSE(signIn("teacher_wang", "demo123").error);

  auto share = std::make_shared<QKLShare>();
  share->setTitle(std::string("秋季运动会"));
  share->setShareURL(std::string("https://m.school.example/act?id=7"));
  share->setJumpUrl(std::string("qkl://activity?activityId=7"));

  // The outcome comes through a callback at a later time, and the promise carries it to the test
  // thread. A second outcome would throw, as a promise can be set only once.
  std::promise<std::pair<bool, std::string>> shown;
  std::shared_ptr<QKLClassCircleActivity> target;
  bool finished = false;
  onMain([&] {
    target = std::make_shared<QKLClassCircleActivity>(
        session(), [] { return std::optional<std::string>("班级圈"); },
        [&](bool success, const std::string& text) { shown.set_value({success, text}); });
    target->prepareWithActivityItems({share});
    // The finish handler has to be in place before performActivity(), which may call it at once.
    target->setDidFinish([&](bool done) { finished = done; });
    EXPECT_EQ(target->activityTitle(), "班级圈");
    target->performActivity();
  });
  auto result = shown.get_future();
  // The bounded wait turns an outcome that never comes into a failed test instead of a hang.
  ASSERT_EQ(result.wait_for(testing::kWait), std::future_status::ready);
  const auto [success, text] = result.get();
  EXPECT_TRUE(success);
  EXPECT_EQ(text, "分享成功！");
  // The plain bool can be read here without a lock: it was written before the promise was set, and
  // waiting on the future orders the two threads.
  EXPECT_TRUE(finished) << "finished before the outcome was shown";

  const auto posts = circle.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request->feedType(), 1);
  ASSERT_TRUE(posts[0].request->share());
  EXPECT_EQ(posts[0].request->share()->title(), "秋季运动会");
  EXPECT_EQ(posts[0].request->content()->text(), QKLClassCircleActivity::kInvitationText);
  // The target is released on the main thread, where it was made, and before the locals its
  // callbacks refer to go out of scope.
  onMain([&] { target.reset(); });
}

TEST_F(ClassCircleShareTest, AFailedPostShowsTheErrorText) {
  // Nobody signed in: the server refuses the post.
  devserver::CircleService circle([server = server_](int64_t userId) { return server->data().userInfo(userId); });
  server_->addService(circle.asService());
  std::promise<std::pair<bool, std::string>> shown;
  std::shared_ptr<QKLClassCircleActivity> target;
  onMain([&] {
    // No title source is given and the shared item is blank, so the post must get as far as the
    // server's refusal without either.
    target = std::make_shared<QKLClassCircleActivity>(
        session(), nullptr, [&](bool success, const std::string& text) { shown.set_value({success, text}); });
    target->prepareWithActivityItems({std::make_shared<QKLShare>()});
    target->performActivity();
  });
  auto result = shown.get_future();
  ASSERT_EQ(result.wait_for(testing::kWait), std::future_status::ready);
  const auto [success, text] = result.get();
  EXPECT_FALSE(success);
  // The wording is left open; what matters is that the user is shown some text.
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(circle.posts().empty());
  onMain([&] { target.reset(); });
}

}  // namespace
}  // namespace qkl
