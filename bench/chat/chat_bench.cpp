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
// - BM_ConversationListFirstScreen / BM_ConversationListScrollStep: the list of every
//   conversation ("聊天列表") of a user with 1,000 (20 of them groups, a quarter unread), from
//   making the screen to its first painted frame, and scrolled a screen at a time; their fair
//   peers BM_ConversationFloorFirstPaint / BM_ConversationFloorScrollStep: one widget that reads
//   the same conversations from the chat client, orders them as the list does and paints the
//   rows on screen itself (icons, names, last messages, times, badges, hairlines, the bar), texts
//   laid out anew each time; targets within 1.2x. The peer's scroll step counts
//   differing_pixels_pct, its first frame against the list's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <limits>
#include <tuple>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchPainted.h"
#include "BenchConversations.h"
#include "BenchScroll.h"
#include "BenchSteps.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLChatListViewController.h"
#include "chat/screens/QKLChatCellLayoutManager.h"
#include "chat/screens/QKLChatViewController.h"
#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/QKLLinkedText.h"
#include "foundation/Log.h"
#include "im/FakeImClient.h"
#include "im/ImStore.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/OrderedStore.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "ui/EventLoop.h"

namespace qkl {
namespace {

constexpr int kMessages = 1000;
constexpr int kPage = 20;
// The height of the chat's loading header over its rows while older messages may exist.
constexpr double kLoadingHeader = 36;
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

// Where the chat's table, input bar and its buttons lie in its window: constants of its layout,
// read from an opened chat.
struct ChatPlaces {
  QRect table, bar, field, switchButton, photo;
};

ChatPlaces placesOf(OpenChat& open) {
  QKLChatViewController& screen = *open.screen;
  QWidget* window = &open.window;
  auto place = [window](QWidget* widget) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); };
  return {place(screen.tableView()->viewport()), place(screen.inputBar()), place(screen.inputBar()->textView()),
          place(screen.inputBar()->switchButton()), place(screen.inputBar()->photoButton())};
}

// A row as the one-widget peers draw it.
struct PaintedRow {
  enum Kind { kTime, kText, kImage } kind = kTime;
  bool mine = false;
  double height = 0;
  QString text;
  QList<QTextLayout::FormatRange> formats;
  double contentWidth = 0;
};

QList<QTextLayout::FormatRange> linkFormats(const QKLLinkText& text, bool mine) {
  QKLLinkText found = text;
  found.setLinks(detectLinks(text));
  return labelLinkFormats(labelLinks(found), std::nullopt, mine ? QColor(Qt::white) : QColor(Qt::black), Qt::gray, true);
}

// The opened chat's rows, measured as the chat measures them (its row layouts).
std::vector<PaintedRow> rowsOfChat(OpenChat& open) {
  auto context = std::make_shared<ChatRowContext>();
  const ChatScreenServices services = phone().services();
  context->loginUser = services.model.loginUser;
  context->personWithUID = services.groupInfo.personWithUID;
  std::vector<PaintedRow> rows;
  for (const ImMessagePtr& message : open.screen->viewModel()->rows()) {
    QKLChatCellLayoutManager layout(message, false, context);
    layout.layoutWithWidth(open.screen->view()->width());
    if (layout.rowCount() == 0) continue;
    const LayoutContainer& container = layout.containers().front();
    PaintedRow row;
    row.height = container.itemHeight;
    row.mine = layout.isSelf();
    if (const auto* time = std::any_cast<std::string>(&container.content)) {
      row.kind = PaintedRow::kTime;
      row.text = QString::fromStdString(*time);
    } else if (const auto* text = std::any_cast<std::shared_ptr<QKLLinkText>>(&container.content)) {
      row.kind = PaintedRow::kText;
      row.text = QString::fromStdString((*text)->text().value_or(""));
      row.formats = linkFormats(**text, row.mine);
    } else if (std::any_cast<std::shared_ptr<ImMessageBody>>(&container.content)) {
      row.kind = PaintedRow::kImage;
      row.contentWidth = container.contentWidth;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The chat drawn by one widget: its rows at the places and in the fonts and colours of the
// chat's cells, each text laid out anew when drawn, under the loading header while older
// messages may exist, under the bar and above the input bar.
class PaintedChat : public QWidget {
 public:
  explicit PaintedChat(const ChatPlaces& places)
      : table_(places.table), bar_(places.bar), field_(places.field), switch_(places.switchButton), photo_(places.photo) {
    resize(kWindow);
  }

  // The rows, oldest first (kept by the caller), under a header `header` points high.
  void setRows(const std::vector<PaintedRow>* rows, double header) {
    rows_ = rows;
    header_ = header;
    tops_.resize(rows->size());
    double y = header;
    for (size_t i = 0; i < rows->size(); ++i) {
      tops_[i] = y;
      y += (*rows)[i].height;
    }
    contentHeight_ = y;
  }
  double rowTop(size_t row) const { return tops_[row]; }
  void scrollToBottom() { setOffset(std::max(0.0, contentHeight_ - table_.height())); }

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
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), offset_);
    for (auto it = first == tops_.begin() ? first : first - 1; it != tops_.end(); ++it) {
      const PaintedRow& row = (*rows_)[static_cast<size_t>(it - tops_.begin())];
      const int y0 = static_cast<int>(std::lround(*it - offset_));
      if (y0 >= table_.height()) break;
      const int y1 = static_cast<int>(std::lround(*it + row.height - offset_));
      if (y1 > y0) drawRow(painter, row, y0, y1 - y0);
    }
    painter.restore();
    drawInputBar(painter);
    bench::drawBar(painter, width(), QStringLiteral("李妈妈"));
  }

 private:
  using Row = PaintedRow;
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
  const std::vector<PaintedRow>* rows_ = nullptr;
  std::vector<double> tops_;
  double header_ = 0;
  double contentHeight_ = 0;
  double offset_ = 0;
};

// The peer's history: the messages read so far, oldest first, and their rows (time rows
// included), each page read from the store with one seek and its rows measured with Qt's text
// layout as the bubble lays its text out.
class BareHistory {
 public:
  explicit BareHistory(ImStore& chat) : chat_(chat) {}

  // Reads the page before the oldest message and puts its rows in front; the rows it added.
  size_t loadPage() {
    const int64_t before = messages_.empty() ? std::numeric_limits<int64_t>::max() : messages_.front()->timestamp;
    std::vector<ImMessagePtr> page = chat_.messagesBefore(kChatter, kPage, before);
    more_ = page.size() >= static_cast<size_t>(kPage);
    if (page.empty()) return 0;
    std::vector<PaintedRow> added;
    added.reserve(page.size() + page.size() / 4 + 1);
    const ImMessage* last = nullptr;
    for (const ImMessagePtr& message : page) {
      if (last && message->timestamp - last->timestamp >= QKLChatViewModel::kTimeRowGapMs) added.push_back(timeRow(*message));
      added.push_back(rowOf(*message));
      last = message.get();
    }
    if (!messages_.empty() && messages_.front()->timestamp - last->timestamp >= QKLChatViewModel::kTimeRowGapMs) {
      added.push_back(timeRow(*messages_.front()));
    }
    rows_.insert(rows_.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    messages_.insert(messages_.begin(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    return added.size();
  }
  const std::vector<PaintedRow>& rows() const { return rows_; }
  size_t messages() const { return messages_.size(); }
  // Whether the last page was a whole one: older messages may exist.
  bool more() const { return more_; }

 private:
  static PaintedRow timeRow(const ImMessage& next) {
    PaintedRow row;
    row.height = QKLChatCellLayoutManager::kTimeRowHeight;
    row.text = QString::fromStdString(qklLongDateString(Clock::TimePoint(std::chrono::seconds(next.timestamp / 1000))));
    return row;
  }
  static PaintedRow rowOf(const ImMessage& message) {
    PaintedRow row;
    row.mine = message.from == kMe;
    row.height = QKLChatCellLayoutManager::kMinimumHeight;
    auto body = message.firstBody();
    if (body && body->kind == ImBodyKind::kText) {
      row.kind = PaintedRow::kText;
      row.text = QString::fromStdString(body->text).trimmed();
      bench::TextLook look;
      look.font = systemFont(15);
      look.lines = 0;
      look.mode = LineBreakMode::kCharWrap;
      look.spacing = 6;
      const double height = bench::LaidText(row.text, look, kWindow.width() - QKLChatCellLayoutManager::kTextInset).height();
      row.height = std::max(row.height, height + QKLChatCellLayoutManager::kTextFrame);
      row.formats = linkFormats(*linkTextWithString(row.text.toStdString()), row.mine);
    } else if (body && body->kind == ImBodyKind::kImage) {
      row.kind = PaintedRow::kImage;
      std::tie(row.contentWidth, row.height) = QKLChatCellLayoutManager::imageLayout(kWindow.width(), body->width, body->height);
      row.height = std::max(row.height, QKLChatCellLayoutManager::kMinimumHeight);
    }
    return row;
  }

  ImStore& chat_;
  std::vector<ImMessagePtr> messages_;
  std::vector<PaintedRow> rows_;
  bool more_ = true;
};

// The places of the chat's parts, from a chat opened once.
const ChatPlaces& chatPlaces() {
  static const ChatPlaces places = [] {
    auto open = openChat();
    ChatPlaces read = placesOf(*open);
    open->window.setRootViewController(nullptr);
    return read;
  }();
  return places;
}

// The peer of the open, as the chat is opened: the window made and shown, the newest page read,
// measured and painted from its newest row, under the loading header. Its counter
// differing_pixels_pct compares its frame with the opened chat's.
void BM_BareFirstPage(benchmark::State& state) {
  ImStore chat(store());
  const ChatPlaces& places = chatPlaces();
  for (auto _ : state) {
    PaintedChat window(places);
    BareHistory history(chat);
    if (!history.loadPage()) state.SkipWithError("no page");
    window.setRows(&history.rows(), history.more() ? kLoadingHeader : 0);
    window.scrollToBottom();
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
  PaintedChat window(places);
  BareHistory history(chat);
  history.loadPage();
  window.setRows(&history.rows(), history.more() ? kLoadingHeader : 0);
  window.scrollToBottom();
  window.show();
  QCoreApplication::processEvents();
  auto open = openChat();
  state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(open->window), bench::grab(window), "chat-open");
  open->window.setRootViewController(nullptr);
}
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);

void BM_BarePagesToTop(benchmark::State& state) {
  ImStore chat(store());
  const ChatPlaces& places = chatPlaces();
  std::vector<double> pages;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<PaintedChat>(places);
    BareHistory history(chat);
    history.loadPage();
    window->setRows(&history.rows(), history.more() ? kLoadingHeader : 0);
    window->scrollToBottom();
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    pages.clear();
    state.ResumeTiming();
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      const size_t added = history.loadPage();
      // Read once more at the end, as the chat does, to learn there is no more.
      window->setRows(&history.rows(), history.more() ? kLoadingHeader : 0);
      if (!added) break;
      window->setOffset(window->rowTop(added) - (history.more() ? kLoadingHeader : 0));
      window->repaint();
      pages.push_back(ms(std::chrono::steady_clock::now() - start));
    }
    state.PauseTiming();
    if (history.messages() != static_cast<size_t>(kMessages)) state.SkipWithError("the top was not reached");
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

void BM_ChatFloorScrollStep(benchmark::State& state) {
  auto open = openWholeChat();
  const std::vector<PaintedRow> rows = rowsOfChat(*open);
  PaintedChat floor(placesOf(*open));
  floor.setRows(&rows, 0);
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

// ---- The conversation list of 1,000 conversations, and the same rows drawn by one widget ----

using bench::kConversations;

const char* const kNames[] = {"李妈妈", "王老师", "张爸爸", "刘奶奶", "陈老师", "杨妈妈", "赵爸爸", "黄老师", "周妈妈", "吴爷爷"};

// A signed-in chat over an in-memory store with the 1,000 conversations of BenchConversations.h.
class ListPhone {
 public:
  ListPhone() {
    bench::storeConversations(*client_, kMe, "list-", kTexts);
    QKLChatManager::Environment environment;
    environment.client = client_;
    environment.loginUserId = [] { return std::optional<int64_t>(20001); };
    environment.imPassword = "configured";
    environment.personWithUID = personOf;
    chat_ = QKLChatManager::create(environment);
    chat_->asyncLogin();
    settle();
  }

  static std::shared_ptr<QKLPerson> personOf(int64_t id) {
    auto person = std::make_shared<QKLPerson>();
    person->setUserId(id);
    person->setName(std::string(kNames[id % std::size(kNames)]) + std::to_string(id % 1000));
    return person;
  }

  ChatScreenServices services() const {
    ChatScreenServices s;
    s.model.chat = chat_;
    return s;
  }
  FakeImClient& client() { return *client_; }
  QKLChatManager& chat() { return *chat_; }

 private:
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
};

// Made when first used, after the application, and gone before it.
ListPhone* gListPhone = nullptr;

ListPhone& listPhone() {
  if (!gListPhone) gListPhone = new ListPhone;
  return *gListPhone;
}

void showList(Window& window) {
  window.setRootViewController(std::make_shared<NavigationController>(std::make_shared<QKLChatListViewController>(listPhone().services())));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
}

TableView* listTable(Window& window) {
  auto navigation = std::dynamic_pointer_cast<NavigationController>(window.rootViewController());
  auto list = navigation ? std::dynamic_pointer_cast<QKLChatListViewController>(navigation->topViewController()) : nullptr;
  return list ? list->tableView() : nullptr;
}

void BM_ConversationListFirstScreen(benchmark::State& state) {
  listPhone();
  for (auto _ : state) {
    Window window;
    showList(window);
    TableView* table = listTable(window);
    if (!table || table->numberOfRows(0) != kConversations) state.SkipWithError("the conversations did not show");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_ConversationListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ConversationListScrollStep(benchmark::State& state) {
  Window window;
  showList(window);
  TableView* table = listTable(window);
  bench::floorScrollSteps(
      state, window, table->viewport()->height(), table->contentSize().height(), [&] { return table->contentOffset().y(); },
      [&](double y) { table->setContentOffset(QPointF(0, y)); }, bench::settleFrame);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_ConversationListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The conversation list drawn by one widget: the groups (newest first) and then the other
// conversations (newest first) read from the chat client, and of the rows on screen their
// icons, names, last messages, times, unread badges and hairlines, texts laid out anew each time.
class PaintedConversations : public QWidget {
 public:
  PaintedConversations() {
    resize(Window::kDefaultSize);
    FakeImClient& client = listPhone().client();
    std::map<std::string, ImConversationPtr> groupConversations;
    std::vector<ImConversationPtr> others;
    for (const ImConversationPtr& conversation : client.conversations()) {
      if (!conversation->latestMessage) continue;
      if (conversation->conversationType == kImGroupChat) {
        groupConversations[conversation->chatter] = conversation;
      } else {
        others.push_back(conversation);
      }
    }
    int color = 0;
    for (const ImGroupPtr& group : client.groupList()) {
      auto found = groupConversations.find(group->groupId);
      rows_.push_back({found == groupConversations.end() ? nullptr : found->second, group.get(), "icon_group" + std::to_string(color)});
      color = (color + 1) % 5;
    }
    // Newest first, equal times by chatter; groups without a conversation after the others, by id.
    auto time = [](const Row& row) { return row.conversation ? row.conversation->latestMessage->timestamp : INT64_MIN; };
    auto chatter = [](const Row& row) { return row.group ? row.group->groupId : row.conversation->chatter; };
    auto newestFirst = [&](const Row& a, const Row& b) { return time(a) != time(b) ? time(a) > time(b) : chatter(a) < chatter(b); };
    std::sort(rows_.begin(), rows_.end(), newestFirst);
    const size_t groups = rows_.size();
    for (const ImConversationPtr& conversation : others) rows_.push_back({conversation, nullptr, "avatar_default"});
    std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(groups), rows_.end(), newestFirst);
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return kRow * static_cast<double>(rows_.size()); }
  void setOffset(double offset) { offset_ = offset; }
  double offset() const { return offset_; }
  size_t rows() const { return rows_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double top = NavigationBar::kHeight;
    const int w = width();
    const double h = viewportHeight();
    painter.fillRect(QRectF(0, top, w, h), Qt::white);
    painter.save();
    painter.translate(0, top);
    painter.setClipRect(QRectF(0, 0, w, h));
    for (auto r = static_cast<size_t>(offset_ / kRow); r < rows_.size(); ++r) {
      const int y = static_cast<int>(std::lround(kRow * static_cast<double>(r) - offset_));
      if (y >= h) break;
      drawRow(painter, rows_[r], y, w);
    }
    painter.restore();
    bench::drawBar(painter, w, QStringLiteral("聊天列表"));
  }

 private:
  struct Row {
    ImConversationPtr conversation;
    const ImGroup* group;
    std::string icon;
  };
  static constexpr double kRow = 66;

  void drawRow(QPainter& painter, const Row& row, int y, int w) {
    constexpr int kIcon = 46;
    const int rowHeight = static_cast<int>(kRow);
    const int left = 12 + kIcon + 10;
    const int top = y + (rowHeight - 44) / 2;
    const Image icon = Image::named(row.icon);
    const QSizeF scaled = icon.size().scaled(QSizeF(kIcon, kIcon), Qt::KeepAspectRatioByExpanding);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF place(12, y + (rowHeight - kIcon) / 2, kIcon, kIcon);
    painter.setClipRect(place, Qt::IntersectClip);
    icon.draw(painter, QRectF(place.left() + (kIcon - scaled.width()) / 2, place.top() + (kIcon - scaled.height()) / 2,
                              scaled.width(), scaled.height()));
    painter.restore();
    const ImConversation* conversation = row.conversation.get();
    QString title;
    if (row.group) {
      title = QString::fromStdString(row.group->groupSubject);
    } else if (auto person = ListPhone::personOf(std::strtoll(conversation->chatter.c_str(), nullptr, 10))) {
      title = QString::fromStdString(person->name().value_or(""));
    }
    bench::TextLook titleLook;
    titleLook.font = systemFont(16);
    titleLook.color = QColor(0x33, 0x33, 0x33);
    bench::drawText(painter, title, titleLook, QRectF(left, top, std::max(0, w - left - 12 - 80 - 6), 22));
    QString detail = QStringLiteral("暂无数据");
    QString badge;
    if (conversation) {
      auto body = conversation->latestMessage->firstBody();
      detail = !body ? QStringLiteral("暂无新消息")
               : body->kind == ImBodyKind::kImage ? QStringLiteral("[图片]")
               : body->kind == ImBodyKind::kText  ? QString::fromStdString(body->text)
                                                  : QStringLiteral("暂无新消息");
      bench::TextLook date;
      date.font = systemFont(12);
      date.color = QColor(0x99, 0x99, 0x99);
      date.alignment = Qt::AlignRight;
      bench::drawText(painter,
                      QString::fromStdString(qklShortDateString(
                          Clock::TimePoint(std::chrono::seconds(conversation->latestMessage->timestamp / 1000)))),
                      date, QRectF(w - 12 - 80, top, 80, 22));
      const int64_t unread = conversation->unreadMessagesCount;
      if (unread > 0) badge = unread < 100 ? QString::number(unread) : QStringLiteral("99+");
    }
    bench::TextLook detailLook;
    detailLook.font = systemFont(13);
    detailLook.color = QColor(0x99, 0x99, 0x99);
    bench::drawText(painter, detail, detailLook, QRectF(left, top + 24, std::max(0, w - left - 12 - (badge.isEmpty() ? 0 : 30)), 20));
    if (!badge.isEmpty()) {
      const QFont font = systemFont(12);
      const int badgeWidth = std::max(16, static_cast<int>(std::max(16.0, QFontMetricsF(font).horizontalAdvance(badge) + 10)));
      const QRectF place(w - 12 - badgeWidth, top + 22 + 4, badgeWidth, 16);
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgbF(0.918f, 0.271f, 0.294f));
      painter.drawRoundedRect(place, 8, 8);
      painter.setPen(Qt::white);
      painter.setFont(font);
      painter.drawText(place, Qt::AlignCenter, badge);
      painter.restore();
    }
    painter.fillRect(QRectF(15, y + rowHeight - 1, w - 15, 1), QColor(0xdd, 0xdd, 0xdd));
  }

  std::vector<Row> rows_;
  double offset_ = 0;
};

void BM_ConversationFloorFirstPaint(benchmark::State& state) {
  listPhone();
  for (auto _ : state) {
    PaintedConversations floor;
    floor.show();
    QCoreApplication::processEvents();
    floor.repaint();
    if (floor.rows() != static_cast<size_t>(kConversations)) state.SkipWithError("the conversations did not show");
  }
}
BENCHMARK(BM_ConversationFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ConversationFloorScrollStep(benchmark::State& state) {
  PaintedConversations floor;
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  {
    Window window;
    showList(window);
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(window), bench::grab(floor), "conversations");
    window.setRootViewController(nullptr);
  }
  bench::floorScrollSteps(
      state, floor, floor.viewportHeight(), floor.contentHeight(), [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}
BENCHMARK(BM_ConversationFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

}  // namespace

void runBenchmarks() {
  gPhone = new Phone;
  benchmark::RunSpecifiedBenchmarks();
  delete gListPhone;
  gListPhone = nullptr;
  delete gPhone;
  gPhone = nullptr;
}

}  // namespace qkl

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qkl::chooseEventLoop();
  QApplication app(argc, argv);
  qkl::resetLogging(spdlog::level::err);
  benchmark::Initialize(&argc, argv);
  qkl::runBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(qkl::storeFolder());
  return 0;
}
