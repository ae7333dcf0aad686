// Banners against the development server: each banner type keeps its own stored list; a failed
// fetch keeps what was shown; index rules and taps.

#include "ShellFixture.h"
#include "shell/QKLAutoScrollBannerModel.h"

namespace qkl::testing {
namespace {

using Fault = qkl::devserver::MessageServer::Fault;

class BannerModelTest : public ShellFixture {
 protected:
  // Fetches with `model` on the main thread and waits; the error, if any.
  std::optional<qkl::Error> fetch(QKLAutoScrollBannerModel& model) {
    auto done = std::make_shared<std::promise<std::optional<qkl::Error>>>();
    onMain([&] {
      model.fetchBannersWithType().subscribe([](const QKLBannerList&) {},
                                             [done](const qkl::Error& error) { done->set_value(error); },
                                             [done] { done->set_value(std::nullopt); });
    });
    auto future = done->get_future();
    EXPECT_EQ(future.wait_for(kWait), std::future_status::ready);
    return future.get();
  }
  std::unique_ptr<QKLAutoScrollBannerModel> make(uint64_t type) {
    std::unique_ptr<QKLAutoScrollBannerModel> model;
    onMain([&] { model = std::make_unique<QKLAutoScrollBannerModel>(QKLAutoScrollBannerModel::Services{&session(), storage_, {}}, type); });
    return model;
  }
};

TEST_F(BannerModelTest, EachTypeKeepsItsOwnList) {
  auto news = make(0);
  EXPECT_FALSE(fetch(*news));
  EXPECT_EQ(news->bannerCount(), 3);

  auto course = make(2);
  EXPECT_EQ(course->bannerCount(), 0) << "a new strip never starts with another type's pictures";
  EXPECT_FALSE(fetch(*course));
  EXPECT_EQ(course->getTitleWithIndex(0), "暑期阅读营开课啦");

  EXPECT_EQ(make(0)->getTitleWithIndex(0), "亲子运动会报名");
  EXPECT_EQ(make(2)->getTitleWithIndex(0), "暑期阅读营开课啦");

  server_->injectFault(Fault::of(qkl::devserver::MessageServer::FaultKind::kStatus502, "GetBannerListReq"));
  EXPECT_TRUE(fetch(*course));
  EXPECT_EQ(course->bannerCount(), 2) << "a failed fetch keeps the list";
  EXPECT_EQ(make(2)->bannerCount(), 2);
}

TEST_F(BannerModelTest, IndexesWrapAndATapOpensTheDecodedLink) {
  auto course = make(2);
  ASSERT_FALSE(fetch(*course));
  std::vector<std::string> opened;
  course->setLinkOpener([&](const std::string& url) { opened.push_back(url); });
  EXPECT_EQ(course->bannerImageUrlWithIndex(3), course->bannerImageUrlWithIndex(1));
  EXPECT_EQ(course->getTagNameWithIndex(-1), "");
  EXPECT_EQ(course->didTouchedItemWithIndex(3), std::optional<std::string>("qkl%3A%2F%2Fcourse%3FcourseId%3D2"));
  EXPECT_EQ(opened, std::vector<std::string>{"qkl://course?courseId=2"});

  auto empty = make(1);
  empty->setBannerList({});
  EXPECT_EQ(empty->getTitleWithIndex(0), "");
  EXPECT_EQ(empty->didTouchedItemWithIndex(0), std::nullopt);
}

// The strip that owns a model may end with its fetch out, and the client core with a strip still
// shown (the program's end): the late reply touches neither.
TEST_F(BannerModelTest, AReplyAfterTheModelOrTheClientEndedTouchesNeither) {
  auto delayReply = [&] { server_->injectFault(Fault::delayed(std::chrono::milliseconds(300), "GetBannerListReq")); };
  auto waitForLateReply = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    drainMain();
  };

  auto owned = make(0);
  delayReply();
  onMain([&] {
    owned->fetchBannersWithType().subscribeNext([](const QKLBannerList&) {});
    owned.reset();
  });
  waitForLateReply();

  auto shown = make(2);
  delayReply();
  bool ended = false;
  onMain([&] {
    shown->fetchBannersWithType().subscribe([](const QKLBannerList&) {}, [&](const qkl::Error&) { ended = true; },
                                            [&] { ended = true; });
  });
  dropClientCore();
  waitForLateReply();
  onMain([&] {
    EXPECT_TRUE(ended);
    EXPECT_EQ(shown->bannerCount(), 0) << "nothing came to keep";
    shown.reset();
  });
}

}  // namespace
}  // namespace qkl::testing
