// The notice list as a school's busiest user has it: 1,000 notices (long texts, 0 to 9 photos,
// attachments on every fourth) restored from the user store.
// - BM_NoticeListFirstScreen: from making the screen (which restores the cache) to its first
//   painted frame; peer: BM_TableFirstScreen/10000 of bench/ui (target within 2x).
// - BM_NoticeListScrollStep: one screen-height scroll step, layout and paint, with the median and
//   worst step as counters; peer: BM_TableScrollStep (target within 2x; worst under 16.7 ms).
// - BM_NoticeMergePageAt1000: a next page merged into 1,000 rows, every row rebuilt and the list
//   stored (target under 100 ms).
// - BM_NoticeRowsPut / BM_NoticeRowsGet: 1,000 row models into and out of the user store; peers:
//   BM_StorePutUserList / BM_StoreGetUserList of bench/storage (1,000 user records).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/Log.h"
#include "notices/QKLUnifiedNoticeViewModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "ui/QtTextMeasurer.h"
#include "platform/UserDefaults.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kNotices = 1000;

const char* const kLongText =
    "各位家长：本周五下午两点在学校礼堂召开家长会，请准时参加。家长会将介绍本学期的教学安排、"
    "期中考试的情况和寒假的注意事项。请家长提前安排好时间，如不能参加请联系班主任，电话 13800000000。"
    "会议资料见 https://school.example.test/notice.html ，也可以在班级圈里查看。天气转凉，请提醒孩子添衣保暖，"
    "按时作息。学校门口早晚高峰车辆较多，接送孩子时请注意安全，不要在校门口停车。感谢各位家长的配合与支持！";

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& nick) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  info->setNickName(nick);
  return info;
}

std::shared_ptr<QKLUnifiedNotice> makeNotice(int i) {
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int p = 0; p < i % 10; ++p) photos->push_back("https://img.example.test/notice/" + std::to_string(i) + "_" + std::to_string(p) + ".jpg");
  auto attachments = std::make_shared<std::vector<std::shared_ptr<QKLAttachment>>>();
  if (i % 4 == 1) {
    for (int a = 0; a < 2; ++a) {
      auto file = std::make_shared<QKLAttachment>();
      file->setAttachmentId(i * 10 + a);
      file->setName(a == 0 ? "本学期课程表.pdf" : "寒假安全须知.docx");
      file->setWebUrl("https://school.example.test/file/" + std::to_string(i * 10 + a));
      attachments->push_back(file);
    }
  }
  const std::string text = i % 3 == 0 ? std::string(kLongText) + "\n" + kLongText
                                      : "班级通知 " + std::to_string(i) + "：明天带好美术用品。";
  auto notice = std::make_shared<QKLUnifiedNotice>();
  if (i % 3 == 2) {
    auto feed = std::make_shared<QKLSchoolNoticeFeed>();
    feed->setNoticeId(i + 1);
    feed->setCreator(user(20003, "李校长"));
    feed->setContent(text);
    feed->setCreateTime(1765000000 - 3600LL * i);
    feed->setPhotoURLs(photos);
    if (!attachments->empty()) feed->setAttachmentList(attachments);
    feed->setState(i % 2 ? 1 : 2);
    feed->setNoticeType(1);
    notice->setType(2);
    notice->setSchoolNotice(feed);
  } else {
    auto feed = std::make_shared<QKLNoticeFeed>();
    feed->setNoticeId(i + 1);
    feed->setCreator(user(20001, "王老师"));
    feed->setContent(text);
    feed->setCreateTime(1765000000 - 3600LL * i);
    feed->setPhotoURLs(photos);
    if (!attachments->empty()) feed->setAttachmentList(attachments);
    feed->setState(i % 2 ? 1 : 2);
    notice->setType(1);
    notice->setClassNotice(feed);
  }
  return notice;
}

std::shared_ptr<QKLGetNoticeListByAPPRsp> pageOf(int first, int count) {
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLUnifiedNotice>>>();
  for (int i = first; i < first + count; ++i) list->push_back(makeNotice(i));
  auto reply = std::make_shared<QKLGetNoticeListByAPPRsp>();
  reply->setNoticeList(list);
  reply->setHasMore(true);
  reply->setUncheckCount(12);
  reply->setContext(std::make_shared<QKLNoticePageContext>());
  return reply;
}

// A phone's stores in a folder of their own, signed in as a parent, with the list's cache
// holding 1,000 notices.
class Phone {
 public:
  Phone() : folder_(std::filesystem::temp_directory_path() / ("qkl-bench-notices-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    defaults_ = std::make_unique<UserDefaults>(folder_ / "defaults.json");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_;
    environment.databaseVersion = [] { return int64_t{3}; };
    environment.shortVersion = [] { return std::string("5.2.0"); };
    environment.userDefaults = defaults_.get();
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->loadUserDB("20002");
    auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, services().models);
    model->setLoadMore(false);
    model->mergeReply(*pageOf(0, kNotices));
  }
  ~Phone() {
    storage_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The list's services; the server never answers, so the screen shows what the cache holds.
  NoticeScreenServices services() {
    NoticeScreenServices s;
    s.models.send = [](std::shared_ptr<ProtocolStruct>) { return Signal<std::shared_ptr<ProtocolStruct>>::never(); };
    s.models.storage = storage_.get();
    auto me = user(20002, "张妈妈");
    me->setRole(0);
    s.models.currentUser = [me] { return me; };
    s.models.metrics = {std::make_shared<QtTextMeasurer>(), Window::kDefaultSize.width()};
    s.defaults = defaults_.get();
    return s;
  }
  QKLStorageManager& storage() { return *storage_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<QKLStorageManager> storage_;
};

Phone& phone() {
  static Phone instance;
  return instance;
}

void BM_NoticeListFirstScreen(benchmark::State& state) {
  auto services = phone().services();
  for (auto _ : state) {
    Window window;
    auto screen = QKLSchoolNoticeController::instantiate(services);
    window.setRootViewController(std::make_shared<NavigationController>(screen));
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    if (screen->viewModel()->notificationCount() != kNotices) state.SkipWithError("the cache did not come back");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_NoticeListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_NoticeListScrollStep(benchmark::State& state) {
  Window window;
  auto screen = QKLSchoolNoticeController::instantiate(phone().services());
  window.setRootViewController(std::make_shared<NavigationController>(screen));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
  TableView* table = screen->tableView();
  const double step = table->viewport()->height();
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double end = table->contentSize().height() - step;
    double next = table->contentOffset().y() + step;
    if (next > end) next = 0;
    table->setContentOffset(QPointF(0, next));
    window.repaint();
    steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();
  state.counters["rows"] = static_cast<double>(screen->viewModel()->notificationCount());
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_NoticeListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_NoticeMergePageAt1000(benchmark::State& state) {
  auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, phone().services().models);
  const auto full = pageOf(0, kNotices);
  const auto next = pageOf(kNotices, 10);
  for (auto _ : state) {
    state.PauseTiming();
    model->setLoadMore(false);
    model->mergeReply(*full);
    model->setLoadMore(true);
    state.ResumeTiming();
    model->mergeReply(*next);
  }
  if (model->notificationCount() != kNotices + 10) state.SkipWithError("the page was not merged");
  model->setLoadMore(false);
  model->mergeReply(*full);
}
BENCHMARK(BM_NoticeMergePageAt1000)->Unit(benchmark::kMillisecond);

using Rows = std::vector<std::shared_ptr<QKLNoticeCellModel>>;

const Rows& rows() {
  static const Rows list = [] {
    auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, phone().services().models);
    return *model->noticeCellModelArray();
  }();
  return list;
}

void BM_NoticeRowsPut(benchmark::State& state) {
  auto store = phone().storage().userDB();
  for (auto _ : state) benchmark::DoNotOptimize(store->put("bench_noticeCellModelArray", rows()));
}
BENCHMARK(BM_NoticeRowsPut)->Unit(benchmark::kMicrosecond);

void BM_NoticeRowsGet(benchmark::State& state) {
  auto store = phone().storage().userDB();
  store->put("bench_noticeCellModelArray", rows());
  for (auto _ : state) {
    auto back = store->get<Rows>("bench_noticeCellModelArray");
    if (!back || back->size() != static_cast<size_t>(kNotices)) state.SkipWithError("rows did not come back");
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_NoticeRowsGet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qkl
