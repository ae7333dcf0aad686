// A conversation of 1,000 messages kept in the user's chat store on disk (texts short and long,
// links and phone numbers, every tenth a picture, a gap of two hours after every seventh, so time
// rows appear), opened offscreen in a 375 x 667 window:
// - BM_ChatOpen: from making the chat screen to its first painted rows (the newest page).
//   Target: 100 ms.
// - BM_ChatHistoryToTop: the opened chat scrolled to its top again and again until the store has
//   no more (49 pages of 20 after the first, and a last look that finds the store's end); each page
//   is the load from the store, the rows' layout, the table's reload and one painted frame (the
//   window painted once, as a frame paints it). Counters: first_page_ms, last_page_ms,
//   worst_page_ms, pages. Target: every page within one 60 Hz frame (16.7 ms), the last as fast
//   as the first.
// - BM_BareFirstPage / BM_BarePagesToTop: the peer, the same work in its barest form: the same
//   pages read from the same store with one seek each, every new row's text measured with
//   QTextLayout at the bubble's width, the rows kept in one vector with the page put in front,
//   and one screen of rows painted with QPainter by one widget of the window's size, made and
//   shown as the chat's window is (first page), then painted once a page.
// - BM_ChatScrollStep: the opened chat, every page loaded, scrolled one screen at a time from its
//   top (back to the top past the end), each step's layout and one painted frame; counters
//   median_ms and worst_ms.
// - BM_ChatFloorScrollStep: its fair peer, the same pixels with the least Qt work: one widget that
//   paints the rows on screen itself (time rows, avatars, names, bubbles with their texts laid out
//   anew each time with QTextLayout and their links, picture places, the input bar and the bar),
//   the rows measured once by the chat's own row layouts. Its counter differing_pixels_pct
//   compares its first frame with the chat's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <any>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchPainted.h"
#include "BenchScroll.h"
#include "BenchSteps.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLChatCellLayoutManager.h"
#include "chat/screens/QKLChatViewController.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/QKLLinkedText.h"
#include "foundation/Log.h"
#include "im/FakeImClient.h"
#include "im/ImStore.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/OrderedStore.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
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
      bench::settleFrame();  // the page's announcement, without a second painting of the window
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

// The peer's window: the rows read so far, kept in one vector with each page put in front, and
// one screen of them from the top painted by one widget.
class BareChat : public QWidget {
 public:
  explicit BareChat(ImStore& chat) : chat_(chat), font_(systemFont(16)) { resize(kWindow); }

  // Reads the page before the oldest row, measures it and puts it in front.
  bool loadPage() {
    const int64_t before = rows_.empty() ? std::numeric_limits<int64_t>::max() : rows_.front().message->timestamp;
    std::vector<ImMessagePtr> page = chat_.messagesBefore(kChatter, kPage, before);
    if (page.empty()) return false;
    const double width = kWindow.width() - 115.0;
    std::vector<BareRow> added;
    added.reserve(page.size());
    for (auto& message : page) {
      auto body = message->firstBody();
      double height = 46;
      if (body && body->kind == ImBodyKind::kText) height = std::max(46.0, measure(QString::fromStdString(body->text), font_, width) + 50);
      if (body && body->kind == ImBodyKind::kImage) height = std::max(46.0, kWindow.width() / 3.0 * body->height / body->width + 40);
      added.push_back({std::move(message), height});
    }
    rows_.insert(rows_.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return true;
  }
  size_t rows() const { return rows_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf2, 0xf2, 0xf2));
    painter.setFont(font_);
    const double width = kWindow.width() - 115.0;
    double y = 0;
    for (const BareRow& row : rows_) {
      if (y >= height()) break;
      auto body = row.message->firstBody();
      const QRectF bubble(60, y + 21, width, row.height - 30);
      if (body && body->kind == ImBodyKind::kText) {
        painter.drawText(bubble, Qt::TextWordWrap, QString::fromStdString(body->text));
      } else {
        painter.fillRect(bubble, QColor(0xe8, 0xe8, 0xe8));
      }
      y += row.height;
    }
  }

 private:
  ImStore& chat_;
  QFont font_;
  std::vector<BareRow> rows_;
};

// As the chat is opened: the window made and shown, its first page read and painted.
void BM_BareFirstPage(benchmark::State& state) {
  ImStore chat(store());
  for (auto _ : state) {
    BareChat window(chat);
    if (!window.loadPage()) state.SkipWithError("no page");
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);

void BM_BarePagesToTop(benchmark::State& state) {
  ImStore chat(store());
  std::vector<double> pages;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<BareChat>(chat);
    window->loadPage();
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    pages.clear();
    state.ResumeTiming();
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      if (!window->loadPage()) break;
      window->repaint();
      pages.push_back(ms(std::chrono::steady_clock::now() - start));
    }
    state.PauseTiming();
    if (window->rows() != static_cast<size_t>(kMessages)) state.SkipWithError("the top was not reached");
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["first_page_ms"] = pages.empty() ? 0 : pages.front();
  state.counters["last_page_ms"] = pages.empty() ? 0 : pages.back();
  state.counters["worst_page_ms"] = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_BarePagesToTop)->Unit(benchmark::kMillisecond);

// ---- Scroll steps through the opened chat, and the same rows drawn by one widget ----

// The chat opened and scrolled to its top until it holds every message, then shown from the top.
std::unique_ptr<OpenChat> openWholeChat() {
  auto open = openChat();
  TableView* table = open->screen->tableView();
  while (open->screen->viewModel()->hasMore().value_or(false)) {
    table->setContentOffset(QPointF(0, 0));
    settle();
  }
  table->setContentOffset(QPointF(0, 0));
  settle();
  open->window.repaint();
  return open;
}

void BM_ChatScrollStep(benchmark::State& state) {
  auto open = openWholeChat();
  TableView* table = open->screen->tableView();
  if (open->screen->viewModel()->messageArray().size() != static_cast<size_t>(kMessages)) {
    state.SkipWithError("the top was not reached");
    return;
  }
  bench::frameSteps(state, open->window, table);
  open->window.setRootViewController(nullptr);
}
BENCHMARK(BM_ChatScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The floor: the opened chat's rows drawn by one widget, measured as the chat measures them (its
// row layouts, made once), each text laid out anew when drawn, at the places and in the fonts and
// colours of the chat's cells, under the bar and above the input bar, whose places it copies.
class PaintedChat : public QWidget {
 public:
  explicit PaintedChat(OpenChat& open) {
    resize(kWindow);
    QKLChatViewController& screen = *open.screen;
    TableView* table = screen.tableView();
    QWidget* window = &open.window;
    auto place = [window](QWidget* widget) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); };
    table_ = place(table->viewport());
    bar_ = place(screen.inputBar());
    field_ = place(screen.inputBar()->textView());
    switch_ = place(screen.inputBar()->switchButton());
    photo_ = place(screen.inputBar()->photoButton());
    auto context = std::make_shared<ChatRowContext>();
    const ChatScreenServices services = phone().services();
    context->loginUser = services.model.loginUser;
    context->personWithUID = services.groupInfo.personWithUID;
    double y = 0;
    for (const ImMessagePtr& message : screen.viewModel()->rows()) {
      QKLChatCellLayoutManager layout(message, false, context);
      layout.layoutWithWidth(open.screen->view()->width());
      if (layout.rowCount() == 0) continue;
      const LayoutContainer& container = layout.containers().front();
      Row row;
      row.top = y;
      row.height = container.itemHeight;
      row.mine = layout.isSelf();
      if (const auto* time = std::any_cast<std::string>(&container.content)) {
        row.kind = Row::kTime;
        row.text = QString::fromStdString(*time);
      } else if (const auto* text = std::any_cast<std::shared_ptr<QKLLinkText>>(&container.content)) {
        row.kind = Row::kText;
        row.text = QString::fromStdString((*text)->text().value_or(""));
        QKLLinkText found = **text;
        found.setLinks(detectLinks(**text));
        row.formats = labelLinkFormats(labelLinks(found), std::nullopt, row.mine ? QColor(Qt::white) : QColor(Qt::black),
                                       Qt::gray, true);
      } else if (std::any_cast<std::shared_ptr<ImMessageBody>>(&container.content)) {
        row.kind = Row::kImage;
        row.contentWidth = container.contentWidth;
      }
      rows_.push_back(std::move(row));
      y += container.itemHeight;
    }
    contentHeight_ = y;
  }

  double viewportHeight() const { return table_.height(); }
  double contentHeight() const { return contentHeight_; }
  double offset() const { return offset_; }
  void setOffset(double offset) {
    offset_ = offset;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.save();
    painter.setClipRect(table_);
    painter.translate(table_.topLeft());
    const auto first = std::upper_bound(rows_.begin(), rows_.end(), offset_, [](double y, const Row& row) { return y < row.top; });
    for (auto it = first == rows_.begin() ? first : first - 1; it != rows_.end(); ++it) {
      const int y0 = static_cast<int>(std::lround(it->top - offset_));
      if (y0 >= table_.height()) break;
      const int y1 = static_cast<int>(std::lround(it->top + it->height - offset_));
      if (y1 > y0) drawRow(painter, *it, y0, y1 - y0);
    }
    painter.restore();
    drawInputBar(painter);
    bench::drawBar(painter, width(), QStringLiteral("李妈妈"));
  }

 private:
  struct Row {
    enum Kind { kTime, kText, kImage } kind = kTime;
    bool mine = false;
    double top = 0;
    double height = 0;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    double contentWidth = 0;
  };
  static constexpr int kAvatar = 40;
  static constexpr int kMargin = 10;
  static constexpr int kTop = 5;
  static constexpr int kNameHeight = 16;
  static constexpr int kPadding = 8;
  inline static const QColor kBackground{0xf2, 0xf2, 0xf2};

  // A view's rounded background and border, as a view draws its own.
  static void drawRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, double border = 0,
                          const QColor& line = QColor()) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);  // a view draws within its frame
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
    painter.fillPath(path, fill);
    if (border > 0) {
      painter.setPen(QPen(line, border));
      painter.drawPath(path);
    }
    painter.restore();
  }

  void drawSender(QPainter& painter, const Row& row, int top) {
    const int w = table_.width();
    const int avatarX = row.mine ? w - kMargin - kAvatar : kMargin;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Image::named("avatar_default").draw(painter, QRectF(avatarX, top + kTop + 3, kAvatar, kAvatar));
    painter.restore();
    bench::TextLook name;
    name.font = systemFont(12);
    name.color = QColor(0x99, 0x99, 0x99);
    name.alignment = row.mine ? Qt::AlignRight : Qt::AlignLeft;
    const int textLeft = kMargin + kAvatar + kMargin;
    bench::drawText(painter, row.mine ? QStringLiteral("王老师") : QStringLiteral("李妈妈"), name,
                    QRectF(textLeft, top + kTop, std::max(0, w - 2 * textLeft), kNameHeight));
  }

  void drawRow(QPainter& painter, const Row& row, int top, int height) {
    const int w = table_.width();
    const int textLeft = kMargin + kAvatar + kMargin;
    if (row.kind == Row::kTime) {
      bench::TextLook look;
      look.font = systemFont(12);
      look.color = QColor(0x99, 0x99, 0x99);
      look.alignment = Qt::AlignHCenter;
      bench::drawText(painter, row.text, look, QRectF(0, top, w, height));
      return;
    }
    drawSender(painter, row, top);
    if (row.kind == Row::kImage) {
      const int imageWidth = static_cast<int>(row.contentWidth);
      const int x = row.mine ? w - textLeft - imageWidth : textLeft;
      drawRounded(painter, QRectF(x, top + kTop + kNameHeight + 1, imageWidth, std::max(0, height - 40)), 6,
                  QColor(0xe8, 0xe8, 0xe8));
      return;
    }
    bench::TextLook look;
    look.font = systemFont(15);
    look.color = row.mine ? QColor(Qt::white) : QColor(Qt::black);
    look.lines = 0;
    look.mode = LineBreakMode::kCharWrap;
    look.spacing = 6;
    look.formats = row.formats;
    const double textWidth = std::max(0.0, w - QKLChatCellLayoutManager::kTextInset);
    bench::LaidText text(row.text, look, textWidth);
    const int bubbleWidth = static_cast<int>(std::min(textWidth, std::ceil(std::min(text.naturalWidth(), textWidth))) + 2 * kPadding);
    const int bubbleHeight = static_cast<int>(text.height() + 2 * kPadding);
    const int x = row.mine ? static_cast<int>(w - textLeft - (std::min(textWidth, std::ceil(std::min(text.naturalWidth(), textWidth))) + 2 * kPadding)) : textLeft;
    const QRectF bubble(x, top + kTop + kNameHeight + 1, bubbleWidth, bubbleHeight);
    if (row.mine) {
      drawRounded(painter, bubble, 8, QColor(0x3c, 0xb4, 0x6e));
    } else {
      drawRounded(painter, bubble, 8, Qt::white, 0.5, QColor(0xdd, 0xdd, 0xdd));
    }
    text.draw(painter, QRectF(bubble.left() + kPadding, bubble.top() + kPadding, bubbleWidth - 2 * kPadding, bubbleHeight - 2 * kPadding));
  }

  void drawInputBar(QPainter& painter) {
    painter.fillRect(bar_, QColor::fromRgbF(0.965, 0.965, 0.965));
    drawRounded(painter, field_, 2, Qt::white, 0.5, QColor::fromRgbF(0.737, 0.737, 0.737));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Image::named("icon_keyboard_mood").draw(painter, switch_);
    Image::named("icon_chat_photo").draw(painter, photo_);
    painter.restore();
  }

  QRect table_, bar_, field_, switch_, photo_;
  std::vector<Row> rows_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

void BM_ChatFloorScrollStep(benchmark::State& state) {
  auto open = openWholeChat();
  PaintedChat floor(*open);
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  state.counters["differing_pixels_pct"] =
      bench::differingPixelsPct(bench::grab(open->window), bench::grab(floor), "chat");
  open->window.setRootViewController(nullptr);
  open.reset();
  QCoreApplication::processEvents();
  bench::floorScrollSteps(
      state, floor, floor.viewportHeight(), floor.contentHeight(), [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}
BENCHMARK(BM_ChatFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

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
