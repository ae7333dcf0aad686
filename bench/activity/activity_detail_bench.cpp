// The activity detail with 1,000 posts (texts of one to eight lines; none, one full-width photo,
// or rows of two and three photos served by an in-memory HTTP client through the image loader;
// 0-25 comments), offscreen, to set beside the 10,000-row base table of bench/ui/table_bench.cpp:
// - the first screen: the detail made, its activity and 1,000 posts answered from memory, laid
//   out, and the window painted (what opening an activity costs);
// - one scroll step of a screen height (layout + paint; median and worst), the widgets alive and
//   the resident memory after scrolling to the end against the first screen's, with the image
//   loader's memory cache printed beside it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityController.h"
#include "common/QKLLinkTextAddition.h"
#include "BenchPhotos.h"
#include "BenchScroll.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kPosts = 1000;
constexpr int64_t kMe = 20001;
constexpr int64_t kActivity = 7;
constexpr int64_t kNow = 1765700000;
constexpr const char* kPhotoHost = "img.bench";

std::shared_ptr<QKLUserInfo> person(int64_t id) {
  static const char* names[] = {"王老师", "李妈妈", "张爸爸", "陈妈妈", "赵爸爸", "刘妈妈"};
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  user->setNickName(names[id % 6]);
  user->setRole(id == kMe ? 1 : 0);
  return user;
}

std::shared_ptr<QKLAmusement> activity() {
  auto amusement = std::make_shared<QKLAmusement>();
  amusement->setActId(kActivity);
  amusement->setActName("亲子阅读打卡");
  amusement->setUser(person(kMe));
  auto classInfo = std::make_shared<QKLClassInfo>();
  classInfo->setClassId(301);
  classInfo->setClassName("三年级一班");
  amusement->setClassList(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(
      std::vector<std::shared_ptr<QKLClassInfo>>{classInfo}));
  amusement->setContent(linkTextWithString("每天和孩子一起读书二十分钟，拍照分享你们的阅读时光。"));
  amusement->setStartTime(kNow - 5 * 86400);
  amusement->setCurSeverTimeStamp(kNow);
  amusement->setUseCount(kPosts);
  return amusement;
}

// Photos per post: none, one full-width, then rows of two (2, 4) and of three (3, 6, 9).
std::shared_ptr<QKLFeed> post(int64_t id) {
  static const char* lines[] = {"今天读完了《夏洛的网》，孩子说最喜欢小猪威尔伯。", "睡前阅读二十分钟，坚持第十天。",
                                "图书馆借了三本绘本，周末一起读。", "孩子自己读了一整章，还讲给妹妹听。",
                                "阅读记录表见 http://www.example.com/reading"};
  static const int photoCounts[] = {0, 1, 2, 3, 4, 6, 9};
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(id);
  feed->setUuid("bench-" + std::to_string(id));
  feed->setUser(person(id % 5 == 0 ? kMe : 20010 + id % 5));
  feed->setCreateTime(kNow - id * 600);
  std::string text;
  for (int64_t i = 0; i <= id % 8; ++i) text += std::string(lines[(id + i) % 5]) + (i < id % 8 ? "\n" : "");
  feed->setContent(linkTextWithString(text));
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < photoCounts[id % 7]; ++i) {
    photos->push_back("http://" + std::string(kPhotoHost) + "/p/" + std::to_string(id) + "-" + std::to_string(i) + ".jpg");
  }
  feed->setPhotoList(photos);
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (int64_t i = 0; i < id % 26; ++i) {
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(id * 100 + i);
    comment->setUser(person(20010 + i % 5));
    comment->setContent(linkTextWithString(i % 2 ? "孩子们读得真认真！" : "谢谢分享，我们也在读这本书"));
    comments->push_back(comment);
  }
  feed->setCommentList(comments);
  feed->setCommentCount(static_cast<int64_t>(comments->size()));
  feed->setLikeCount(id % 6);
  return feed;
}

std::shared_ptr<QKLGetFeedListRsp> page() {
  static auto made = [] {
    std::vector<std::shared_ptr<QKLFeed>> list;
    for (int i = 1; i <= kPosts; ++i) list.push_back(post(i));
    return list;
  }();
  // Each screen gets its own copies: the screen edits the posts it shows.
  auto reply = std::make_shared<QKLGetFeedListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
  for (const auto& feed : made) list->push_back(std::make_shared<QKLFeed>(*feed));
  reply->setFeedList(list);
  reply->setHasMore(false);
  return reply;
}

bench::BenchPhotos& photos() {
  static bench::BenchPhotos made("qkl_activity_bench", 8000);
  return made;
}

// The detail's services: the activity and its posts answered at once from memory.
ActivityScreenServices services() {
  photos();
  ActivityScreenServices services;
  auto me = person(kMe);
  services.model.loginUser = [me] { return me; };
  services.model.now = [] { return kNow; };
  services.model.sender = [](std::shared_ptr<ProtocolStruct> request) -> Signal<std::shared_ptr<ProtocolStruct>> {
    if (std::dynamic_pointer_cast<QKLGetFeedListReq>(request)) return Signal<std::shared_ptr<ProtocolStruct>>::just(page());
    if (std::dynamic_pointer_cast<QKLGetAmusementReq>(request)) {
      auto reply = std::make_shared<QKLGetAmusementRsp>();
      reply->setAmusement(activity());
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(request->newResponse());
  };
  return services;
}

using bench::millisSince;
using bench::residentBytes;
using bench::settle;

std::shared_ptr<QKLActivityController> openDetail(Window& window, const ActivityScreenServices& made) {
  auto detail = std::make_shared<QKLActivityController>(made);
  detail->setActivity(activity());
  window.setRootViewController(std::make_shared<NavigationController>(detail));
  window.show();
  settle();
  window.repaint();
  return detail;
}

// Opening the activity: the detail made, its 1,000 posts answered and laid out, one screen painted.
void BM_ActivityFirstScreen(benchmark::State& state) {
  const ActivityScreenServices made = services();
  for (auto _ : state) {
    Window window;
    auto detail = openDetail(window, made);
    if (detail->numberOfSections(*detail->tableView()) != kPosts) state.SkipWithError("the detail did not show the posts");
  }
}
BENCHMARK(BM_ActivityFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ActivityScrollStep(benchmark::State& state) {
  const ActivityScreenServices made = services();
  Window window;
  auto detail = openDetail(window, made);
  const double firstScreen = residentBytes();
  bench::scrollSteps(state, window, detail->tableView(), firstScreen, photos().memoryCacheBytes());
}
BENCHMARK(BM_ActivityScrollStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace
}  // namespace qkl
