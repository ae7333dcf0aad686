// The notice list as a school's busiest user has it: 1,000 notices (long texts, 0 to 9 photos,
// attachments on every fourth) restored from the user store.
// - BM_NoticeListFirstScreen: from making the screen (which restores the cache) to its first
//   painted frame; peer: BM_TableFirstScreen/10000 of bench/ui (target within 2x).
// - BM_NoticeListScrollStep: one screen-height scroll step, layout and paint, with the median and
//   worst step as counters; peer: BM_TableScrollStep (target within 2x; worst under 16.7 ms).
// - BM_NoticeFloorFirstPaint / BM_NoticeFloorScrollStep: the fair peer of the two above, the same
//   pixels with the least Qt work: one widget that paints the rows on screen itself (texts laid
//   out anew each time with QTextLayout, photo places, attachment names, scope lines, buttons'
//   titles and hairlines) from the row models, in the same window; the first paint restores
//   the same rows from the same store. The scroll step's counter differing_pixels_pct compares
//   its first frame with the list's.
// - BM_NoticeListFirstScreen_10000, BM_NoticeListScrollStep_10000 and their floors
//   BM_NoticeFloorFirstPaint_10000, BM_NoticeFloorScrollStep_10000: the same with 10,000 notices
//   (a school year of a busy class) in a store of their own; same targets.
// - BM_NoticeMergePageAt1000: a next page merged into 1,000 rows, every row rebuilt and the list
//   stored (target under 100 ms).
// - BM_NoticeRowsPut / BM_NoticeRowsGet: 1,000 row models into and out of the user store; peers:
//   BM_StorePutUserList / BM_StoreGetUserList of bench/storage (1,000 user records).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSteps.h"
#include "common/NoticeMediaLayout.h"
#include "foundation/Log.h"
#include "common/screens/FeatureGuideView.h"
#include "notices/QKLUnifiedNoticeViewModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "ui/QtTextMeasurer.h"
#include "platform/UserDefaults.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "BenchPainted.h"
#include "BenchScroll.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Also the default size for phone() and the row count that BM_NoticeRowsGet expects back, so the
// benchmarks that call phone() without a number all share this store.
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

// The index alone decides the content, so the same index gives an equal notice on any call. Index
// 5 gives 5 photos, two attachments (5 % 4 is 1) with ids 50 and 51, and a school notice (5 % 3 is
// 2) with the short text and state 1. Index 9 gives 9 photos, attachments 90 and 91, and a class
// notice with the long text.
std::shared_ptr<QKLUnifiedNotice> makeNotice(int i) {
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int p = 0; p < i % 10; ++p) photos->push_back("https://img.example.test/notice/" + std::to_string(i) + "_" + std::to_string(p) + ".jpg");
  auto attachments = std::make_shared<std::vector<std::shared_ptr<QKLAttachment>>>();
  if (i % 4 == 1) {
    for (int a = 0; a < 2; ++a) {
      auto file = std::make_shared<QKLAttachment>();
      // Ten ids are set aside per notice and two are used, so attachment ids do not collide
      // between notices.
      file->setAttachmentId(i * 10 + a);
      file->setName(a == 0 ? "本学期课程表.pdf" : "寒假安全须知.docx");
      file->setWebUrl("https://school.example.test/file/" + std::to_string(i * 10 + a));
      attachments->push_back(file);
    }
  }
  // The long text goes to indexes divisible by 3, and school notices take those with remainder 2,
  // so long texts appear in class notices and school notices stay short.
  const std::string text = i % 3 == 0 ? std::string(kLongText) + "\n" + kLongText
                                      : "班级通知 " + std::to_string(i) + "：明天带好美术用品。";
  auto notice = std::make_shared<QKLUnifiedNotice>();
  if (i % 3 == 2) {
    auto feed = std::make_shared<QKLSchoolNoticeFeed>();
    // Ids start at 1 and follow the index across pages: pageOf(0, 1000) holds 1 to 1000 and
    // pageOf(1000, 10) holds 1001 to 1010, so a next page brings no duplicates.
    feed->setNoticeId(i + 1);
    feed->setCreator(user(20003, "李校长"));
    feed->setContent(text);
    // Each notice is one hour older than the one before it, which puts the list in newest-first
    // order.
    feed->setCreateTime(1765000000 - 3600LL * i);
    feed->setPhotoURLs(photos);
    // Without attachments the field stays unset, whereas the photo list is set even when it is
    // empty. Readers of the rows meet both forms of "none".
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

// Covers the indexes from first up to, but not including, first + count.
std::shared_ptr<QKLGetNoticeListByAPPRsp> pageOf(int first, int count) {
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLUnifiedNotice>>>();
  for (int i = first; i < first + count; ++i) list->push_back(makeNotice(i));
  auto reply = std::make_shared<QKLGetNoticeListByAPPRsp>();
  reply->setNoticeList(list);
  reply->setHasMore(true);
  // PaintedNotices::paintEvent writes the same 12 into its tip line. Change both together, or the
  // floor's picture drifts from the list's.
  reply->setUncheckCount(12);
  reply->setContext(std::make_shared<QKLNoticePageContext>());
  return reply;
}

// A phone's stores in a folder of their own, signed in as a parent, with the list's cache
// holding `notices` notices.
class Phone {
 public:
  // The process id and the notice count in the folder name keep parallel runs and the two store
  // sizes apart. Process ids are reused, so anything left under the same name is deleted before
  // the stores are opened.
  explicit Phone(int notices)
      : folder_(std::filesystem::temp_directory_path() /
                ("qkl-bench-notices-" + std::to_string(::getpid()) + "-" + std::to_string(notices))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    defaults_ = std::make_unique<UserDefaults>(folder_ / "defaults.json");
    // A user with 1,000 notices saw the list's one-time guide long ago.
    FeatureGuideView::setShownFeatureGuide(*defaults_, QKLSchoolNoticeController::kGuideKey,
                                           QKLSchoolNoticeController::kGuideVersion);
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_;
    environment.databaseVersion = [] { return int64_t{3}; };
    environment.shortVersion = [] { return std::string("5.2.0"); };
    // The storage manager gets a plain pointer here, so defaults_ has to outlive storage_. The
    // declaration order of the members takes care of that.
    environment.userDefaults = defaults_.get();
    storage_ = std::make_unique<QKLStorageManager>(environment);
    // The same id as the current user in services(). The user store has to be loaded before the
    // view model below merges its page into it.
    storage_->loadUserDB("20002");
    auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, services().models);
    // With load-more off, the reply stands as the whole list instead of being appended to earlier
    // rows. BM_NoticeMergePageAt1000 relies on the same switch.
    model->setLoadMore(false);
    model->mergeReply(*pageOf(0, notices));
  }
  ~Phone() {
    // The storage manager goes first, so that its stores are let go before their folder is
    // deleted.
    storage_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The list's services; the server never answers, so the screen shows what the cache holds.
  NoticeScreenServices services() {
    // The result carries plain pointers to storage_ and defaults_, so it must not outlive this
    // Phone. The user is held by the lambda itself and needs no such care.
    NoticeScreenServices s;
    s.models.send = [](std::shared_ptr<ProtocolStruct>) { return Signal<std::shared_ptr<ProtocolStruct>>::never(); };
    s.models.storage = storage_.get();
    auto me = user(20002, "张妈妈");
    me->setRole(0);
    s.models.currentUser = [me] { return me; };
    // Texts are measured for the default window width. The floor resizes itself to the same
    // default size, so heights measured here fit both pictures.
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

constexpr int kBusyNotices = 10000;

// Builds one Phone per notice count at the first request and keeps it until the program ends.
// Building includes merging all the notices, so the first call for a count is slow and belongs
// outside timed code. The returned reference stays valid when other sizes are added, because the
// map holds pointers.
Phone& phone(int notices = kNotices) {
  static std::map<int, std::unique_ptr<Phone>> phones;
  auto& instance = phones[notices];
  if (!instance) instance = std::make_unique<Phone>(notices);
  return *instance;
}

// The store is built before the loop and is not timed. Everything inside the loop is, including
// making the window and taking it down; floorFirstPaint likewise makes and destroys its widget
// inside its loop.
void listFirstScreen(benchmark::State& state, int notices) {
  auto services = phone(notices).services();
  for (auto _ : state) {
    Window window;
    auto screen = QKLSchoolNoticeController::instantiate(services);
    window.setRootViewController(std::make_shared<NavigationController>(screen));
    window.show();
    // Lets the events queued by show() run first. The repaint() after it paints at once, where
    // update() would only schedule a paint and the pass could end without a frame.
    QCoreApplication::processEvents();
    window.repaint();
    // An empty or partial list would paint faster and give a flattering time, so a wrong row count
    // turns the run into an error.
    if (screen->viewModel()->notificationCount() != notices) state.SkipWithError("the cache did not come back");
    // Detaches the controllers while the window and the screen both still exist; at the end of the
    // pass the screen handle goes before the window.
    window.setRootViewController(nullptr);
  }
}
void BM_NoticeListFirstScreen(benchmark::State& state) { listFirstScreen(state, kNotices); }
BENCHMARK(BM_NoticeListFirstScreen)->Unit(benchmark::kMillisecond);
void BM_NoticeListFirstScreen_10000(benchmark::State& state) { listFirstScreen(state, kBusyNotices); }
BENCHMARK(BM_NoticeListFirstScreen_10000)->Unit(benchmark::kMillisecond);

// One window and one screen serve the whole run, and they are shown and painted once before the
// steps begin, so restoring the cache and the first layout do not count as scrolling.
void listScrollStep(benchmark::State& state, int notices) {
  Window window;
  auto screen = QKLSchoolNoticeController::instantiate(phone(notices).services());
  window.setRootViewController(std::make_shared<NavigationController>(screen));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
  bench::frameSteps(state, window, screen->tableView());
  state.counters["rows"] = static_cast<double>(screen->viewModel()->notificationCount());
  if (screen->viewModel()->notificationCount() != notices) state.SkipWithError("the cache did not come back");
  window.setRootViewController(nullptr);
}
void BM_NoticeListScrollStep(benchmark::State& state) { listScrollStep(state, kNotices); }
// A fixed number of steps, the same as for the floor, instead of a count chosen by the library
// from the speed. Both sides therefore take equally many steps.
BENCHMARK(BM_NoticeListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));
void BM_NoticeListScrollStep_10000(benchmark::State& state) { listScrollStep(state, kBusyNotices); }
BENCHMARK(BM_NoticeListScrollStep_10000)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The floor: the notice rows drawn by one widget from the row models, each text laid out anew
// when drawn, at the places and in the fonts and colours of the list's cells.
class PaintedNotices : public QWidget {
 public:
  // Adds up the row heights into the top of each row, below the tip line. Heights of 100 and 150
  // give tops 40 and 140 and a content height of 290. The heights are read once, here, so the rows
  // must have been measured before (restoredRows does it), and measuring them again later would
  // not move anything.
  explicit PaintedNotices(std::shared_ptr<const std::vector<std::shared_ptr<QKLNoticeCellModel>>> rows)
      : rows_(std::move(rows)) {
    double y = kTipHeight;
    for (const auto& row : *rows_) {
      tops_.push_back(y);
      y += row->storedCellHeight();
    }
    contentHeight_ = y;
  }
  // The part of the widget below the navigation bar. It pairs with contentHeight(), which leaves
  // the bar out as well, so the scroll range comes from two like measures.
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return contentHeight_; }
  // Stores the value and nothing more: it is not limited to the content, and no repaint is
  // requested. The caller has to do both.
  void setOffset(double offset) { offset_ = offset; }
  double offset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double top = NavigationBar::kHeight;
    painter.save();
    // Keeps a row that is partly scrolled off from painting into the bar's area. The restore()
    // below must come before the bar is filled, since this clip would cut that fill away.
    painter.setClipRect(QRectF(0, top, width(), height() - top));
    // The tip line scrolls with the rows and is skipped once the offset reaches its height.
    if (offset_ < kTipHeight) {
      painter.fillRect(QRectF(0, top - offset_, width(), kTipHeight), QColor(0xff, 0xf8, 0xe1));
      drawText(painter, QStringLiteral("您还有%1条通知未确认").arg(12), systemFont(14), QColor(0xe6, 0x7e, 0x22),
               QRectF(15, top - offset_, width() - 30, kTipHeight), 0, 1);
    }
    // Finds the first row that starts below the offset and steps back one, to the row crossing the
    // top edge. With tops 40, 140 and 290 and an offset of 200, the search lands on index 2 and
    // drawing starts at index 1. An offset inside the tip line finds index 0, where there is
    // nothing to step back to.
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), offset_);
    for (size_t i = first == tops_.begin() ? 0 : (first - tops_.begin()) - 1; i < rows_->size(); ++i) {
      const double y = top + tops_[i] - offset_;
      // Tops only grow, so the rest of the list is below the window too. This keeps the cost of a
      // frame tied to the rows on screen and not to the length of the list.
      if (y >= height()) break;
      drawRow(painter, *(*rows_)[i], y);
    }
    painter.restore();
    painter.fillRect(QRectF(0, 0, width(), top), QColor(0xf8, 0xf8, 0xf8));
  }

 private:
  // Lays the text out in the rectangle's width, centres the block vertically and returns its
  // height. A maxLines of 0 means no limit; text beyond a limit is dropped without an ellipsis.
  // Centring across the width applies to a single line only. The rectangle does not clip, so a
  // block taller than it sticks out above and below.
  static double drawText(QPainter& painter, QString text, const QFont& font, const QColor& color, const QRectF& rect,
                         double spacing, int maxLines, bool centred = false, bool anywhere = false,
                         const QList<QTextLayout::FormatRange>& formats = {}) {
    // QTextLayout does not break lines at a newline character, but does at the line separator. One
    // character replaces one character, so the positions in formats still match.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    double h = 0;
    int lines = 0;
    for (;;) {
      if (maxLines > 0 && lines == maxLines) break;
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(rect.width());
      line.setPosition(QPointF(0, h));
      h += line.height() + spacing;
      ++lines;
    }
    layout.endLayout();
    // The loop adds spacing after each line, and the last one has no line below it. Three lines of
    // 20 with a spacing of 4 come to 72, then 68.
    if (lines > 0) h -= spacing;
    painter.setPen(color);
    double x = rect.left();
    if (centred && lines == 1) x += (rect.width() - layout.lineAt(0).naturalTextWidth()) / 2;
    // Rounding puts the block on a whole pixel vertically: a height of 19.6 in a rectangle of 40
    // is taken as 20 and starts 10 below the top.
    layout.draw(&painter, QPointF(x, rect.top() + std::round((rect.height() - std::ceil(h)) / 2)));
    return h;
  }

  // Walks down the row with y: text, fold button, photos, attachments, scope line, bottom button.
  // The steps use the heights kept in the model, not those drawText returns, so a missing or
  // differently laid out text does not shift what follows. The row must already be measured.
  void drawRow(QPainter& painter, QKLNoticeCellModel& row, double y0) {
    constexpr double kInset = 10;
    const double width = this->width();
    const double height = row.storedCellHeight();
    double y = y0 + kInset;
    if (const auto& content = row.contentString()) {
      const QColor colour = content->style.color ? QColor::fromRgb(*content->style.color) : QColor(Qt::black);
      QList<QTextLayout::FormatRange> links;
      if (const auto& list = row.contentLinks()) {
        for (const auto& link : *list) {
          QTextLayout::FormatRange range;
          // Used directly as positions in the QString, so the link ranges have to count UTF-16
          // units, not the bytes of the UTF-8 text.
          range.start = static_cast<int>(link->location());
          range.length = static_cast<int>(link->length());
          range.format.setForeground(QColor(0x42, 0x73, 0x9a));
          links.append(range);
        }
      }
      // Type 1 is a folded text, cut at kFoldedLines. Other types draw all their lines.
      drawText(painter, QString::fromStdString(content->text), systemFont(content->style.fontSize), colour,
               QRectF(kInset, y, width - 2 * kInset, row.summaryContentHeight()), content->style.lineSpacing,
               row.unflodContentType() == 1 ? QKLHomeworkCellModel::kFoldedLines : 0, false,
               content->style.lineBreak != LineBreak::kWordWrap, links);
    }
    y += row.summaryContentHeight();
    // Type 0 has no fold button. Type 1 offers to show the full text, any other to fold it again.
    // The button takes 25: a 2 pixel gap, 21 for the title and 2 below.
    if (row.unflodContentType() != 0) {
      drawText(painter, row.unflodContentType() == 1 ? QStringLiteral("查看全文") : QStringLiteral("收起"), systemFont(14),
               QColor(0x42, 0x73, 0x9a), QRectF(kInset, y + 2, 70, 21), 0, 1, true);
      y += 25;
    }
    y += 12;
    const size_t photos = row.photoUrls() ? row.photoUrls()->size() : 0;
    // The frames are relative to the inset content area, hence the kInset added to x. Grey boxes
    // stand in the photos' places; no image is loaded.
    for (const MediaFrame& f : noticePhotoFrames(photos, width - 2 * kInset)) {
      painter.fillRect(QRectF(kInset + f.x, y + f.y, f.width, f.height), QColor(0xee, 0xee, 0xee));
    }
    y += row.imageContentHeight();
    if (const auto& attachments = row.attachments()) {
      const QFont font = systemFont(13);
      const QFontMetricsF metrics(font);
      std::vector<double> widths;
      // The names are measured in the font that draws them below. A missing name counts as empty
      // but keeps its entry, so widths, frames and attachments share one index.
      for (const auto& a : *attachments) widths.push_back(metrics.horizontalAdvance(QString::fromStdString(a->name().value_or(""))));
      const auto frames = noticeAttachmentFrames(widths, width - 2 * kInset);
      for (size_t i = 0; i < frames.size(); ++i) {
        const MediaFrame& f = frames[i];
        drawText(painter, QString::fromStdString((*attachments)[i]->name().value_or("")), font, Qt::black,
                 QRectF(kInset + f.x, y + f.y, f.width, f.height), 0, 1, true);
      }
    }
    y += row.fileContentHeight() + 10;
    const double button = row.rightButtonStyle() != 0 ? 44 : 0;
    // The scope line gets whatever height the other parts leave. In a row of 300 with y at 200 and
    // a button of 44, that is 300 - 200 - 10 - 44 = 46. Adding 46 and 10 to y then gives 256,
    // exactly 44 above the row's end. The lower bound of 0 keeps the rectangle from turning
    // negative.
    const double scope = std::max(0.0, y0 + height - y - 10 - button);
    // With a delete title the text stops 62 before the right edge, which leaves 10 free before the
    // title's 52 pixel box.
    drawText(painter, QString::fromStdString(row.scopeString().value_or("")), systemFont(12), QColor(0x99, 0x99, 0x99),
             QRectF(kInset, y, width - (row.showDeletedButton() ? 72 : 20), scope), 0, 0);
    if (row.showDeletedButton()) drawText(painter, QStringLiteral("删除"), systemFont(12), QColor(0x42, 0x73, 0x9a), QRectF(width - 52, y - 5, 52, 30), 0, 1, true);
    y += scope + 10;
    if (button > 0) {
      painter.fillRect(QRectF(0, y, width, 1), QColor(0xe5, 0xe5, 0xe5));
      // Style 1 asks for confirmation, 2 shows in grey that it was given, and any other non-zero
      // style leads to the feedback.
      const int64_t style = row.rightButtonStyle();
      const QString title = style == 1 ? QStringLiteral("确认已读") : style == 2 ? QStringLiteral("已确认") : QStringLiteral("查看反馈");
      drawText(painter, title, systemFont(15), style == 2 ? QColor(0xbe, 0xbe, 0xbe) : QColor(0x39, 0xb5, 0x4a), QRectF(0, y, width, button), 0, 1, true);
    }
    painter.fillRect(QRectF(15, y0 + height - 1, width - 15, 1), QColor(0xdd, 0xdd, 0xdd));
  }

  static constexpr double kTipHeight = 40;
  std::shared_ptr<const std::vector<std::shared_ptr<QKLNoticeCellModel>>> rows_;
  // The top of each row in content coordinates, in the order of rows_ and without the scroll
  // offset. It must stay ascending for the binary search in paintEvent.
  std::vector<double> tops_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

// The rows as the list restores them: the row models read back from the user store, and
// measured as the list measures them.
std::shared_ptr<const std::vector<std::shared_ptr<QKLNoticeCellModel>>> restoredRows(int notices) {
  const auto services = phone(notices).services();
  // A new view model on each call, so the rows come out of the store and not from a model already
  // in memory.
  auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, services.models);
  auto rows = model->noticeCellModelArray();
  // Called for the height it leaves in the row, which PaintedNotices reads through
  // storedCellHeight(); the returned value is not needed.
  for (const auto& row : *rows) row->cellHeight(services.models.metrics);
  return rows;
}

void floorFirstPaint(benchmark::State& state, int notices) {
  // Called for its side effect: the store is built here, before timing starts. The restoring and
  // measuring inside the loop are meant to be timed, as they are part of the list's first screen
  // too.
  phone(notices);
  for (auto _ : state) {
    PaintedNotices window(restoredRows(notices));
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
void BM_NoticeFloorFirstPaint(benchmark::State& state) { floorFirstPaint(state, kNotices); }
BENCHMARK(BM_NoticeFloorFirstPaint)->Unit(benchmark::kMillisecond);
void BM_NoticeFloorFirstPaint_10000(benchmark::State& state) { floorFirstPaint(state, kBusyNotices); }
BENCHMARK(BM_NoticeFloorFirstPaint_10000)->Unit(benchmark::kMillisecond);

// Renders the widget into an image of fixed format on white, so two grabs can be compared pixel by
// pixel and places neither widget paints come out equal.
QImage grab(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

void floorScrollStep(benchmark::State& state, int notices) {
  PaintedNotices window(restoredRows(notices));
  window.resize(Window::kDefaultSize);
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
  {
    // How far the floor's picture is from the list's, first screen against first screen.
    Window list;
    // This second window lives in a block of its own, so it is gone before the floor's steps are
    // timed.
    auto screen = QKLSchoolNoticeController::instantiate(phone(notices).services());
    list.setRootViewController(std::make_shared<NavigationController>(screen));
    list.show();
    QCoreApplication::processEvents();
    const QImage ours = grab(list);
    const QImage floor = grab(window);
    int64_t differing = 0;
    // Runs over the list's image and reads the floor at the same places, so both must have the
    // same size. The comparison is exact: a pixel off by one shade counts as much as a wrong one.
    // With 320,000 pixels, 3,200 differing ones give 1.0.
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != floor.pixel(x, y);
    }
    state.counters["differing_pixels_pct"] = 100.0 * static_cast<double>(differing) / (ours.width() * ours.height());
    // The variable names a folder that must already exist, because QImage::save does not create
    // one and its result is not looked at.
    if (const char* dump = std::getenv("QKL_BENCH_DUMP")) {
      ours.save(QString::fromUtf8(dump) + "/notices-ours.png");
      floor.save(QString::fromUtf8(dump) + "/notices-floor.png");
    }
    list.setRootViewController(nullptr);
  }
  // The scroll position lives in the widget; the helper reads and sets it through these two
  // functions, which refer to the local window and are valid for this call only.
  bench::floorScrollSteps(
      state, window, window.viewportHeight(), window.contentHeight(), [&] { return window.offset(); },
      [&](double y) { window.setOffset(y); }, bench::settleFrame);
}
void BM_NoticeFloorScrollStep(benchmark::State& state) { floorScrollStep(state, kNotices); }
BENCHMARK(BM_NoticeFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));
void BM_NoticeFloorScrollStep_10000(benchmark::State& state) { floorScrollStep(state, kBusyNotices); }
BENCHMARK(BM_NoticeFloorScrollStep_10000)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

void BM_NoticeMergePageAt1000(benchmark::State& state) {
  auto model = QKLUnifiedNoticeViewModel::initWithUnchecked(false, phone().services().models);
  // Both pages are made once, outside the timing, and merged again in each pass.
  const auto full = pageOf(0, kNotices);
  const auto next = pageOf(kNotices, 10);
  for (auto _ : state) {
    state.PauseTiming();
    // Brings the list back to 1,000 rows with the clock stopped. Without it, later passes would
    // merge the page into a list that already holds it.
    model->setLoadMore(false);
    model->mergeReply(*full);
    model->setLoadMore(true);
    state.ResumeTiming();
    model->mergeReply(*next);
  }
  if (model->notificationCount() != kNotices + 10) state.SkipWithError("the page was not merged");
  // The model writes to the store that phone() shares with the other benchmarks. Putting the 1,000
  // rows back lets those that run later find the count they check for.
  model->setLoadMore(false);
  model->mergeReply(*full);
}
BENCHMARK(BM_NoticeMergePageAt1000)->Unit(benchmark::kMillisecond);

using Rows = std::vector<std::shared_ptr<QKLNoticeCellModel>>;

// Restored once and kept for the whole run. The vector is a copy, but its entries share the row
// models, which therefore outlive the view model they came from.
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
  // Stores the rows itself, so the benchmark also works when a filter leaves BM_NoticeRowsPut out.
  store->put("bench_noticeCellModelArray", rows());
  for (auto _ : state) {
    auto back = store->get<Rows>("bench_noticeCellModelArray");
    // The result is tested before its size is read, since a failed read gives nothing back.
    if (!back || back->size() != static_cast<size_t>(kNotices)) state.SkipWithError("rows did not come back");
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_NoticeRowsGet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qkl
