// A conversation of 1,000 messages kept in the user's chat store on disk (texts short and long,
// links and phone numbers, every tenth a picture, a gap of two hours after every seventh, so time
// rows appear), opened offscreen in a 375 x 667 window:
// - BM_ChatOpen: from making the chat screen to its first painted rows (the newest page).
//   Target: 100 ms.
// - BM_ChatHistoryToTop: the opened chat scrolled to its top again and again until the store has
//   no more (49 pages of 20 after the first, and a last look that finds the store's end); each page is the load from the store, the rows'
//   layout, the table's reload and one painted frame. Counters: first_page_ms, last_page_ms,
//   worst_page_ms, pages. Target: every page within one 60 Hz frame (16.7 ms), the last as fast
//   as the first.
// - BM_BareFirstPage / BM_BarePagesToTop: the peer, the same work in its barest form: the same
//   pages read from the same store with one seek each, every new row's text measured with
//   QTextLayout at the bubble's width, the rows kept in one vector with the page put in front,
//   and one screen of rows painted with QPainter into an image of the window's size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLChatViewController.h"
#include "foundation/Log.h"
#include "im/FakeImClient.h"
#include "im/ImStore.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/OrderedStore.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kMessages = 1000;
constexpr int kPage = 20;
constexpr const char* kMe = "20001";
constexpr const char* kChatter = "20011";
const QSize kWindow(375, 667);

const char* const kTexts[] = {
    "好的", "收到，谢谢王老师！", "明天早上七点半到校，记得带上美术用品和跳绳。",
    "孩子这周的作业完成得不错，字迹比上周工整多了，请家长继续督促每天的阅读打卡。",
    "资料在 https://school.example.test/notice.html ，有问题打我电话 13800000000",
    "Thanks, see you at the parents' meeting on Friday.",
    // One literal: literals written side by side in an array read as a missing comma.
    "期末复习计划：周一语文，周二数学，周三英语，周四科学，周五综合复习。每天作业量控制在一小时以内，请家长监督孩子按时完成并签字。"};

std::filesystem::path storeFolder() {
  static const auto folder = std::filesystem::temp_directory_path() / ("qkl-bench-chat-" + std::to_string(::getpid()));
  return folder;
}

// The user's chat store with the conversation, written once per process.
std::shared_ptr<OrderedStore> store() {
  static const std::shared_ptr<OrderedStore> made = [] {
    std::filesystem::remove_all(storeFolder());
    auto ordered = OrderedStore::openAt(storeFolder(), std::string("IMStore_") + kMe);
    ImStore chat(ordered);
    int64_t time = 1765000000000;
    for (int i = 0; i < kMessages; ++i) {
      time += (i % 7 == 6) ? 2 * 3600 * 1000 : 45 * 1000;
      ImMessage message;
      message.messageId = "bench-" + std::to_string(i);
      const bool mine = i % 3 == 0;
      message.from = mine ? kMe : kChatter;
      message.to = mine ? kChatter : kMe;
      message.conversationChatter = kChatter;
      message.timestamp = time;
      message.deliveryState = kImDelivered;
      message.isRead = true;
      if (i % 10 == 9) {
        auto body = std::make_shared<ImMessageBody>();
        body->kind = ImBodyKind::kImage;
        body->width = 1200;
        body->height = 800 + (i % 4) * 200;
        body->thumbnailDownloadStatus = kImDownloadDone;
        message.messageBodies = {body};
      } else {
        message.messageBodies = {makeTextBody(kTexts[(i * 5) % std::size(kTexts)])};
      }
      chat.insertMessage(message);
    }
    chat.putConversation({kChatter, kImChat, 0, false});
    return ordered;
  }();
  return made;
}

// A signed-in chat over the store on disk.
class Phone {
 public:
  Phone() {
    previous_ = MainQueue::setCurrent(queue_);
    client_ = std::make_shared<FakeImClient>(store());
    QKLChatManager::Environment environment;
    environment.client = client_;
    environment.loginUserId = [] { return std::optional<int64_t>(20001); };
    environment.imPassword = "configured";
    chat_ = QKLChatManager::create(environment);
    chat_->asyncLogin();
    QCoreApplication::processEvents();
    user_->setUserId(20001);
    user_->setNickName(std::string("王老师"));
    user_->setRole(1);
  }
  ~Phone() { MainQueue::setCurrent(previous_); }

  ChatScreenServices services() {
    ChatScreenServices s;
    s.model.chat = chat_;
    auto user = user_;
    s.model.loginUser = [user] { return user; };
    s.groupInfo.personWithUID = [](int64_t id) -> std::shared_ptr<QKLPerson> {
      auto person = std::make_shared<QKLPerson>();
      person->setUserId(id);
      person->setName(std::string("李妈妈"));
      return person;
    };
    s.mayOpenImage = [](const std::string&) { return false; };
    return s;
  }

 private:
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeImClient> client_;
  std::shared_ptr<QKLChatManager> chat_;
  std::shared_ptr<QKLUserInfo> user_ = std::make_shared<QKLUserInfo>();
};

// Made after the application and gone before it: the queue is Qt's.
Phone* gPhone = nullptr;

Phone& phone() { return *gPhone; }

// Runs what the queue holds, and what that posted in turn.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct OpenChat {
  Window window;
  std::shared_ptr<QKLChatViewController> screen;
};

// Shows the chat and returns once its first rows are painted.
std::unique_ptr<OpenChat> openChat() {
  auto open = std::make_unique<OpenChat>();
  open->screen = std::make_shared<QKLChatViewController>(phone().services());
  open->screen->setChatter(kChatter);
  open->screen->setTitle("李妈妈");
  open->window.setRootViewController(std::make_shared<NavigationController>(open->screen));
  open->window.resize(kWindow);
  open->window.show();
  // The first page's rows are announced from the queue.
  settle();
  open->window.repaint();
  return open;
}

void BM_ChatOpen(benchmark::State& state) {
  for (auto _ : state) {
    auto open = openChat();
    if (open->screen->tableView()->numberOfRows(0) < kPage) state.SkipWithError("the first page did not show");
    state.PauseTiming();
    open->window.setRootViewController(nullptr);
    open.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChatOpen)->Unit(benchmark::kMillisecond);

void BM_ChatHistoryToTop(benchmark::State& state) {
  std::vector<double> pages;
  double first = 0, last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto open = openChat();
    TableView* table = open->screen->tableView();
    pages.clear();
    state.ResumeTiming();
    while (open->screen->viewModel()->hasMore().value_or(false)) {
      const auto start = std::chrono::steady_clock::now();
      const int before = table->numberOfRows(0);
      table->setContentOffset(QPointF(0, 0));
      settle();
      open->window.repaint();
      // The last load, which finds the store's end, adds nothing and is no page.
      if (table->numberOfRows(0) <= before) break;
      pages.push_back(ms(std::chrono::steady_clock::now() - start));
    }
    state.PauseTiming();
    if (open->screen->viewModel()->messageArray().size() != static_cast<size_t>(kMessages)) {
      state.SkipWithError("the top was not reached");
    }
    if (!pages.empty()) {
      first = pages.front();
      last = pages.back();
    }
    open->window.setRootViewController(nullptr);
    open.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["first_page_ms"] = first;
  state.counters["last_page_ms"] = last;
  state.counters["worst_page_ms"] = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_ChatHistoryToTop)->Unit(benchmark::kMillisecond);

// The peer's rows: the message and its measured height.
struct BareRow {
  ImMessagePtr message;
  double height = 0;
};

double measure(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// Reads the page before the oldest row, measures it, puts it in front and paints the top screen.
bool barePage(ImStore& chat, std::vector<BareRow>& rows, QImage& frame, const QFont& font) {
  const int64_t before = rows.empty() ? std::numeric_limits<int64_t>::max() : rows.front().message->timestamp;
  std::vector<ImMessagePtr> page = chat.messagesBefore(kChatter, kPage, before);
  if (page.empty()) return false;
  const double width = kWindow.width() - 115.0;
  std::vector<BareRow> added;
  added.reserve(page.size());
  for (auto& message : page) {
    auto body = message->firstBody();
    double height = 46;
    if (body && body->kind == ImBodyKind::kText) height = std::max(46.0, measure(QString::fromStdString(body->text), font, width) + 50);
    if (body && body->kind == ImBodyKind::kImage) height = std::max(46.0, kWindow.width() / 3.0 * body->height / body->width + 40);
    added.push_back({std::move(message), height});
  }
  rows.insert(rows.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  QPainter painter(&frame);
  painter.fillRect(frame.rect(), QColor(0xf2, 0xf2, 0xf2));
  painter.setFont(font);
  double y = 0;
  for (const BareRow& row : rows) {
    if (y >= frame.height()) break;
    auto body = row.message->firstBody();
    const QRectF bubble(60, y + 21, width, row.height - 30);
    if (body && body->kind == ImBodyKind::kText) {
      painter.drawText(bubble, Qt::TextWordWrap, QString::fromStdString(body->text));
    } else {
      painter.fillRect(bubble, QColor(0xe8, 0xe8, 0xe8));
    }
    y += row.height;
  }
  return true;
}

void BM_BareFirstPage(benchmark::State& state) {
  ImStore chat(store());
  const QFont font = systemFont(16);
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    std::vector<BareRow> rows;
    if (!barePage(chat, rows, frame, font)) state.SkipWithError("no page");
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);

void BM_BarePagesToTop(benchmark::State& state) {
  ImStore chat(store());
  const QFont font = systemFont(16);
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> pages;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<BareRow> rows;
    barePage(chat, rows, frame, font);
    pages.clear();
    state.ResumeTiming();
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      if (!barePage(chat, rows, frame, font)) break;
      pages.push_back(ms(std::chrono::steady_clock::now() - start));
    }
    if (rows.size() != static_cast<size_t>(kMessages)) state.SkipWithError("the top was not reached");
  }
  state.counters["first_page_ms"] = pages.empty() ? 0 : pages.front();
  state.counters["last_page_ms"] = pages.empty() ? 0 : pages.back();
  state.counters["worst_page_ms"] = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_BarePagesToTop)->Unit(benchmark::kMillisecond);

}  // namespace

void runBenchmarks() {
  gPhone = new Phone;
  benchmark::RunSpecifiedBenchmarks();
  delete gPhone;
  gPhone = nullptr;
}

}  // namespace qkl

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qkl::resetLogging(spdlog::level::err);
  benchmark::Initialize(&argc, argv);
  qkl::runBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(qkl::storeFolder());
  return 0;
}
