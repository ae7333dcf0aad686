// The messages tab (the main tab bar's first tab) of a parent, offscreen in a 375 x 667 window,
// inside its navigation controller: the service's banner strip, its nine entries (notices,
// homework, behaviour, scores, the review service's two, the address book and two web pages,
// each with its count) and the user's 1,000 conversations (20 of them groups, a quarter unread)
// folded into one "聊天列表" row.
// - BM_MessagesTabFirstScreen: from making the screen to its first painted frame, the entries'
//   reply (the same encoded bytes each time, decoded) and the banner answered at once, the
//   posted work run and the window painted (as the peer is); counter
//   widgets, those the first screen is made of.
// - BM_MessagesTabScrollStep: the shown tab scrolled a row at a time (back to the top past the
//   end), each step's layout and one painted frame; counters median_ms and worst_ms.
// - BM_MessagesFloorFirstPaint / BM_MessagesFloorScrollStep: their fair peer, one widget that
//   decodes the same reply, folds the same conversations read from the chat client (their unread
//   counts summed, the newest one's text and time) and paints the rows on screen itself (icons,
//   titles, texts, dates, badges, hairlines, the banner's picture and the bar), texts laid out anew
//   each time. Its scroll step counts differing_pixels_pct, its first frame against the tab's.
//   Target: within 1.2x.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchPainted.h"
#include "BenchConversations.h"
#include "BenchScroll.h"
#include "BenchSteps.h"
#include "chat/SessionCountSource.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLSessionListViewController.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/BannerStrip.h"
#include "foundation/Log.h"
#include "foundation/Subject.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "ui/EventLoop.h"

namespace qkl {
namespace {

constexpr const char* kSchool = "阳光实验小学";
constexpr double kRow = 66;

const char* const kTexts[] = {"好的", "收到，谢谢王老师！", "明天早上七点半到校，记得带上美术用品和跳绳。",
                              "孩子这周的作业完成得不错，字迹比上周工整多了，请家长继续督促每天的阅读打卡。",
                              "Thanks, see you at the parents' meeting on Friday."};

int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The entries of a parent's list, as the service answers them: key, title, text, unread count.
struct Entry {
  const char* key;
  const char* title;
  const char* content;
  const char* count;
};
const Entry kEntries[] = {
    {"main.schoolNotice", "学校通知", "学校发布的通知", "2"},  // shown through the class notices' row
    {"main.classNotice", "班级通知", "老师发布的通知", "3"},
    {"main.homework", "家庭作业", "每天的作业", "1"},
    {"main.behavior", "在校表现", "孩子在学校的表现", "0"},
    {"main.score", "成绩报告", "考试成绩", "12"},
    {"main.homeworkreview", "作业批改", "专业老师批改作业", "1"},
    {"main.homeworkanalysis", "学情分析", "每周一份学情分析", "0"},
    {"main.addressbook", "通讯录", "老师和家长", "0"},
    {"main.campus", "校园风采", "学校的网页", "1"},
    {"main.news", "教育资讯", "最新资讯", "0"},
};

// The reply's bytes, encoded once.
std::string entriesReplyBytes() {
  const int64_t since = nowMillis() / 1000 - 3600;
  auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
  int i = 0;
  for (const Entry& entry : kEntries) {
    auto plugin = std::make_shared<VQPlugin>();
    plugin->setKey(std::string(entry.key));
    plugin->setTitle(std::string(entry.title));
    plugin->setContent(std::string(entry.content));
    plugin->setCount(VQCount::initWithKey(entry.key, 2, std::string(entry.count), std::nullopt, since + 60 * i++));
    if (std::string(entry.key) == "main.campus") plugin->setJumpUrl(std::string("https://web.example.test/plain.html"));
    if (std::string(entry.key) == "main.news") plugin->setJumpUrl(std::string("qkl://news?newsId=1"));
    list->push_back(plugin);
  }
  VQGetMainPluginListRsp reply;
  reply.setPluginList(list);
  return reply.encode();
}

// The banner's picture, 1080 x 400 as the service sends them.
QImage bannerPicture() {
  QImage image(1080, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 1080, 400);
  gradient.setColorAt(0, QColor(0x4a, 0x90, 0xe2));
  gradient.setColorAt(1, QColor(0x50, 0xc8, 0x78));
  painter.fillRect(image.rect(), gradient);
  painter.setBrush(QColor(255, 255, 255, 90));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(860, 200), 150, 150);
  return image;
}

// The counts the service keeps, as the tab's count source holds them: the entries' counts as the
// reply brought them; nothing is pushed while the benchmark runs.
class BenchCounts : public SessionCountSource {
 public:
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto it = stored_.find(key);
    return it == stored_.end() ? nullptr : std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, it->second);
  }
  std::shared_ptr<VQCount> totalNoticeCount() const override {
    auto it = stored_.find("main.classNotice");
    return it == stored_.end() ? nullptr : it->second;
  }
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    stored_[count->key().value_or("")] = count;
  }
  void syncPush() override {}
  void noticeTabbarToUpdateRedDot() override {}
  Signal<Counts> remoteNoticePluginFeed() const override { return feed_.signal(); }
  void clearPluginKey(const std::string&) override {}

 private:
  std::map<std::string, std::shared_ptr<VQCount>> stored_;
  Subject<Counts> feed_;
};

// A signed-in parent with the chat of 1,000 conversations in memory and the service's answers.
class TabPhone {
 public:
  TabPhone() : reply_(entriesReplyBytes()) {
    previous_ = MainQueue::setCurrent(queue_);
    bench::storeConversations(*client_, "20001", "tab-", kTexts);
    QKLChatManager::Environment environment;
    environment.client = client_;
    environment.loginUserId = [] { return std::optional<int64_t>(20001); };
    environment.imPassword = "configured";
    environment.personWithUID = [](int64_t id) {
      auto person = std::make_shared<QKLPerson>();
      person->setUserId(id);
      person->setName("家长" + std::to_string(id % 1000));
      return person;
    };
    chat_ = QKLChatManager::create(environment);
    chat_->asyncLogin();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    user_->setUserId(20001);
    user_->setNickName(std::string("李妈妈"));
    user_->setRole(0);
    user_->setSchoolName(std::string(kSchool));
  }
  ~TabPhone() { MainQueue::setCurrent(previous_); }

  ChatScreenServices services() const {
    ChatScreenServices s;
    const std::string bytes = reply_;
    s.model.sender = [bytes](std::shared_ptr<ProtocolStruct>) {
      auto reply = std::make_shared<VQGetMainPluginListRsp>();
      reply->decode(bytes);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    s.model.counts = std::make_shared<BenchCounts>();
    s.model.chat = chat_;
    auto user = user_;
    s.model.loginUser = [user] { return user; };
    s.appName = "QKL";
    const QImage picture = banner_;
    s.makeBanner = [picture](uint64_t, std::function<void(const std::string&)>) {
      auto* view = new ImageView(Image::fromImage(picture));
      view->setContentMode(ContentMode::kScaleAspectFill);
      BannerStrip strip;
      strip.view = view;
      strip.fetch = [](std::function<void()> done) {
        if (done) done();
      };
      strip.count = [] { return int64_t{1}; };
      return strip;
    };
    return s;
  }
  const std::string& replyBytes() const { return reply_; }
  const QImage& banner() const { return banner_; }
  FakeImClient& client() { return *client_; }

 private:
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
  std::shared_ptr<QKLUserInfo> user_ = std::make_shared<QKLUserInfo>();
  const std::string reply_;
  const QImage banner_ = bannerPicture();
};

// Made when first used, after the application, and gone before it.
TabPhone* gPhone = nullptr;

TabPhone& phone() {
  if (!gPhone) gPhone = new TabPhone;
  return *gPhone;
}

// A window just shown: the event loop's turn that exposes it (and paints what it shows then),
// then every event posted since (the answers, the rows' announcement and the table's reload) but
// the window's update requests; the caller paints the frame.
void settleShown() {
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) bench::settleFrame();
}

void showTab(Window& window) {
  window.setRootViewController(std::make_shared<NavigationController>(std::make_shared<QKLSessionListViewController>(phone().services())));
  window.show();
  settleShown();
  window.repaint();
}

TableView* tabTable(Window& window) {
  auto navigation = std::dynamic_pointer_cast<NavigationController>(window.rootViewController());
  auto tab = navigation ? std::dynamic_pointer_cast<QKLSessionListViewController>(navigation->topViewController()) : nullptr;
  return tab ? tab->tableView() : nullptr;
}

constexpr int kShownEntries = static_cast<int>(std::size(kEntries)) - 1;  // the school notices have no row

bool complete(TableView* table) { return table && table->numberOfRows(0) == kShownEntries + 1 && table->tableHeaderView(); }

void BM_MessagesTabFirstScreen(benchmark::State& state) {
  {
    // The widgets a first screen is made of, the window among them.
    Window window;
    showTab(window);
    state.counters["widgets"] = static_cast<double>(window.findChildren<QWidget*>().size() + 1);
    window.setRootViewController(nullptr);
  }
  for (auto _ : state) {
    Window window;
    showTab(window);
    if (!complete(tabTable(window))) state.SkipWithError("the tab did not show its rows and banner");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_MessagesTabFirstScreen)->Unit(benchmark::kMillisecond);

void BM_MessagesTabScrollStep(benchmark::State& state) {
  Window window;
  showTab(window);
  TableView* table = tabTable(window);
  if (!complete(table)) {
    state.SkipWithError("the tab did not show its rows and banner");
    return;
  }
  bench::floorScrollSteps(
      state, window, kRow, table->contentSize().height() - table->viewport()->height() + kRow,
      [&] { return table->contentOffset().y(); }, [&](double y) { table->setContentOffset(QPointF(0, y)); }, bench::settleFrame);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_MessagesTabScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The messages tab drawn by one widget: the entries decoded from the same reply, the
// conversations folded into one row, and of what is on screen the banner's picture, the rows'
// icons, titles, texts, dates, badges and hairlines, texts laid out anew each time.
class PaintedTab : public QWidget {
 public:
  PaintedTab() : banner_(Image::fromImage(phone().banner())) {
    resize(Window::kDefaultSize);
    VQGetMainPluginListRsp reply;
    reply.decode(phone().replyBytes());
    std::shared_ptr<VQCount> notices;
    for (const auto& plugin : *reply.pluginList()) {
      if (plugin->key() == "main.classNotice") notices = plugin->count();
    }
    for (const auto& plugin : *reply.pluginList()) {
      const std::string key = plugin->key().value_or("");
      if (key == "main.schoolNotice") continue;
      Row row;
      row.title = QString::fromStdString(plugin->title().value_or(""));
      const std::shared_ptr<VQCount> count = key == "main.classNotice" ? notices : plugin->count();
      row.detail = QString::fromStdString(count && count->content() && !count->content()->empty() ? *count->content()
                                                                                                   : plugin->content().value_or(""));
      if (count && count->time() != 0) row.time = count->time();
      row.unread = count && count->value() ? std::strtoll(count->value()->c_str(), nullptr, 10) : 0;
      row.icon = key == "main.homework"                ? "icon_homework"
                 : key == "main.score"                 ? "icon_exam"
                 : key == "main.classNotice"           ? "icon_notice"
                 : key == "main.behavior"              ? "icon_performance"
                                                       : "";
      rows_.push_back(row);
    }
    // The conversations, folded: their unread messages summed, the newest one's text and time.
    Row chats;
    chats.title = QStringLiteral("聊天列表");
    chats.icon = "icon_chat";
    ImConversationPtr newest;
    for (const ImConversationPtr& conversation : phone().client().conversations()) {
      if (!conversation->latestMessage) continue;
      chats.unread += conversation->unreadMessagesCount;
      if (!newest || conversation->latestMessage->timestamp > newest->latestMessage->timestamp) newest = conversation;
    }
    if (newest) {
      auto body = newest->latestMessage->firstBody();
      chats.detail = !body ? QStringLiteral("暂无新消息")
                     : body->kind == ImBodyKind::kImage ? QStringLiteral("[图片]")
                     : body->kind == ImBodyKind::kText  ? QString::fromStdString(body->text)
                                                        : QStringLiteral("暂无新消息");
      chats.time = newest->latestMessage->timestamp / 1000;
    }
    rows_.push_back(chats);
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double bannerHeight() const { return std::floor(width() * 400.0 / 1080.0); }
  double contentHeight() const { return bannerHeight() + kRow * static_cast<double>(rows_.size()); }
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
    const double bannerHeight = this->bannerHeight();
    if (offset_ < bannerHeight) {
      const QRectF place(0, -offset_, w, bannerHeight);
      const QSizeF scaled = banner_.size().scaled(place.size(), Qt::KeepAspectRatioByExpanding);
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setClipRect(place, Qt::IntersectClip);
      banner_.draw(painter, QRectF(place.left() + (place.width() - scaled.width()) / 2,
                                   place.top() + (place.height() - scaled.height()) / 2, scaled.width(), scaled.height()));
      painter.restore();
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
      const int y = static_cast<int>(std::lround(bannerHeight + kRow * static_cast<double>(r) - offset_));
      if (y + kRow <= 0) continue;
      if (y >= h) break;
      drawRow(painter, rows_[r], y, w);
    }
    painter.restore();
    bench::drawBar(painter, w, QString::fromUtf8(kSchool));
  }

 private:
  struct Row {
    QString title;
    QString detail;
    int64_t time = 0;
    int64_t unread = 0;
    const char* icon = "";
  };

  void drawRow(QPainter& painter, const Row& row, int y, int w) {
    constexpr int kIcon = 46;
    const int rowHeight = static_cast<int>(kRow);
    const int left = 12 + kIcon + 10;
    const int top = y + (rowHeight - 44) / 2;
    if (*row.icon) {
      const Image icon = Image::named(row.icon);
      const QSizeF scaled = icon.size().scaled(QSizeF(kIcon, kIcon), Qt::KeepAspectRatioByExpanding);
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      const QRectF place(12, y + (rowHeight - kIcon) / 2, kIcon, kIcon);
      painter.setClipRect(place, Qt::IntersectClip);
      icon.draw(painter, QRectF(place.left() + (kIcon - scaled.width()) / 2, place.top() + (kIcon - scaled.height()) / 2,
                                scaled.width(), scaled.height()));
      painter.restore();
    }
    bench::TextLook titleLook;
    titleLook.font = systemFont(16);
    titleLook.color = QColor(0x33, 0x33, 0x33);
    bench::drawText(painter, row.title, titleLook, QRectF(left, top, std::max(0, w - left - 12 - 80 - 6), 22));
    if (row.time != 0) {
      bench::TextLook date;
      date.font = systemFont(12);
      date.color = QColor(0x99, 0x99, 0x99);
      date.alignment = Qt::AlignRight;
      bench::drawText(painter, QString::fromStdString(qklShortDateString(Clock::TimePoint(std::chrono::seconds(row.time)))), date,
                      QRectF(w - 12 - 80, top, 80, 22));
    }
    QString badge;
    if (row.unread > 0) badge = row.unread < 100 ? QString::number(row.unread) : QStringLiteral("99+");
    bench::TextLook detailLook;
    detailLook.font = systemFont(13);
    detailLook.color = QColor(0x99, 0x99, 0x99);
    bench::drawText(painter, row.detail, detailLook, QRectF(left, top + 24, std::max(0, w - left - 12 - (badge.isEmpty() ? 0 : 30)), 20));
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

  Image banner_;
  std::vector<Row> rows_;
  double offset_ = 0;
};

void BM_MessagesFloorFirstPaint(benchmark::State& state) {
  phone();
  for (auto _ : state) {
    PaintedTab floor;
    floor.show();
    settleShown();
    floor.repaint();
    if (floor.rows() != static_cast<size_t>(kShownEntries + 1)) state.SkipWithError("the rows did not show");
  }
}
BENCHMARK(BM_MessagesFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_MessagesFloorScrollStep(benchmark::State& state) {
  PaintedTab floor;
  floor.show();
  settleShown();
  floor.repaint();
  {
    Window window;
    showTab(window);
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(window), bench::grab(floor), "messages");
    window.setRootViewController(nullptr);
  }
  bench::floorScrollSteps(
      state, floor, kRow, floor.contentHeight() - floor.viewportHeight() + kRow, [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}
BENCHMARK(BM_MessagesFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

}  // namespace

void runBenchmarks() {
  benchmark::RunSpecifiedBenchmarks();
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
  return 0;
}
