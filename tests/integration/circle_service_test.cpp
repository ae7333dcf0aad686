// The development server's class circle, as the client's post tasks rely on it: a post sent again
// after a lost answer is not published twice.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/circle/CircleService.h"

namespace {

using qkl::devserver::CircleService;

// Calls the service directly, without a client or a network, but passes the request in encoded
// form so that the service has to decode it.
CircleService::Reply post(CircleService& circle, const std::string& fakeId, const std::string& text, int64_t userId,
                          std::vector<std::string> photos = {"http://qkl-images.localhost/image_1"}) {
  auto request = std::make_shared<QKLPostFeedReq>();
  auto content = std::make_shared<QKLLinkText>();
  content->setText(text);
  request->setContent(content);
  request->setPhotoList(std::make_shared<std::vector<std::string>>(std::move(photos)));
  // An empty id leaves the field unset, which makes a post without a key.
  if (!fakeId.empty()) request->setFakeId(fakeId);
  return circle.handle("PostFeedReq", request->encode(), userId);
}

TEST(CircleServiceTest, AFakeIdIsAnIdempotencyKeyOfItsAuthor) {
  CircleService circle;
  const auto first = post(circle, "f-1", "运动会", 20001);
  ASSERT_EQ(first.code, 0);
  ASSERT_TRUE(first.body && first.body->feed());

  // Same author and key but different text and photo, so the reply's content shows which of the
  // two posts was kept.
  const auto again = post(circle, "f-1", "运动会 (again)", 20001, {"http://qkl-images.localhost/image_2"});
  ASSERT_EQ(again.code, 0) << again.message;
  ASSERT_TRUE(again.body && again.body->feed());
  EXPECT_EQ(again.body->feedId(), first.body->feedId());
  EXPECT_EQ(again.body->fakeId(), "f-1");
  EXPECT_EQ(again.body->feed()->feedId(), first.body->feedId());
  EXPECT_EQ(again.body->feed()->content()->text(), "运动会") << "answered with the first post";
  EXPECT_EQ(*again.body->feed()->photoList(), std::vector<std::string>{"http://qkl-images.localhost/image_1"});

  // Changing either the author or the key gives a new post: the two count together.
  const auto otherAuthor = post(circle, "f-1", "运动会", 20002);
  const auto otherPost = post(circle, "f-2", "运动会", 20001);
  const auto noKey1 = post(circle, "", "no key", 20001);
  const auto noKey2 = post(circle, "", "no key", 20001);
  for (const auto* reply : {&otherAuthor, &otherPost, &noKey1, &noKey2}) {
    ASSERT_EQ(reply->code, 0);
    EXPECT_NE(reply->body->feedId(), first.body->feedId());
  }
  EXPECT_NE(noKey1.body->feedId(), noKey2.body->feedId()) << "posts without a key are never merged";

  const auto stored = circle.posts();
  // The first post, the other author's, the one with key f-2 and the two without a key make five;
  // the repeat adds none.
  ASSERT_EQ(stored.size(), 5u) << "the repeated post stored nothing";
  EXPECT_EQ(stored[0].request->content()->text(), "运动会");
}

TEST(CircleServiceTest, HeldAnswersComeAfterThePostIsStored) {
  CircleService circle;
  // Set before the thread starts, so its answer is sure to be held.
  circle.holdReplies(true);
  std::thread poster([&] { post(circle, "f-1", "held", 20001); });
  if (!circle.waitForHeld(1, std::chrono::seconds(10))) {
    // The poster is still blocked if its answer is held, so the hold is lifted before join();
    // destroying a joinable std::thread would end the whole process.
    circle.holdReplies(false);
    poster.join();  // never leave the poster running past the test
    FAIL() << "the post was never held";
  }
  // The post is already stored while its author still waits, the state a client is in when an
  // answer gets lost.
  EXPECT_EQ(circle.posts().size(), 1u);
  // Runs on the test's own thread, which also lifts the hold below; if repeats were held too, the
  // test would hang here.
  const auto repeated = post(circle, "f-1", "held", 20001);
  EXPECT_EQ(repeated.code, 0) << "a repeat is answered at once";
  circle.holdReplies(false);
  poster.join();
  EXPECT_EQ(circle.heldCount(), 0u);
  EXPECT_EQ(circle.posts().size(), 1u);
}

}  // namespace
