// The homework screens at a busy account's sizes, offscreen, each case meant to run in a process
// of its own (bench/run.sh does):
// - BM_HomeworkListFirstScreen: a parent's homework list of 1,000 homework (long texts, 0 to 9
//   photos, attachments on every fourth) from making the screen, which restores the cache, to its
//   first painted frame; peer: BM_TableFirstScreen/10000 of bench/ui (target within 2x).
// - BM_HomeworkListScrollStep/0: one screen-height scroll step of that list, layout and paint;
//   /9: the same with nine photos on every homework. Median and worst step as counters; peer:
//   BM_TableScrollStep of bench/ui (targets: within 2x, resp. 3x; worst under one 16.7 ms frame).
// - BM_HomeworkListFirstScreen_10000, BM_HomeworkListScrollStep/10000 and their floors
//   BM_HomeworkFloorFirstPaint_10000, BM_HomeworkFloorScrollStep/10000: the mixed list with
//   10,000 homework (a school year of a busy class), cached in a class of its own; same targets.
// - BM_ReviewListFirstScreen: the review list of 1,000 reviewed homework (five or six rows each)
//   from making the screen, its reply already at hand, to its first painted frame; peer as above.
// - BM_ReviewListScrollStep: a scroll step of that list; peer and targets as the homework list's.
// - BM_HomeworkFloorFirstPaint, BM_HomeworkFloorScrollStep/0 and /9, BM_ReviewFloorFirstPaint,
//   BM_ReviewFloorScrollStep: the fair peers of the four above, the same pixels with the least Qt
//   work: one widget that paints the rows in view itself (texts laid out anew each time with
//   QTextLayout, photo places, attachment buttons, scope lines, titles, hairlines; the review's
//   captions, results, tiles and tutors) from the rows the lists' own models restore or build
//   (the homework list's cache read back from the same store, the review rows from the same
//   reply), measured by the same code, in a window of the same size. Each scroll step's counter
//   differing_pixels_pct compares its first frame with the list's (QKL_BENCH_DUMP=dir saves both).
// - BM_PaperLayoutPass / BM_PaperQuarterTurn: a paper page with 200 marks (every kind, badges on
//   the voice and text marks): one layout pass with its frame after a change of size, and one
//   quarter turn (its first frame, a middle frame and its last frame); target: within 16 ms.
//   Peers: BM_PaintedPaperLayoutPass / BM_PaintedPaperQuarterTurn, one widget that places and
//   paints the same photo, icons and badges itself, under a turned painter for the turn.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSteps.h"
#include "BenchPainted.h"
#include "BenchScroll.h"
#include "common/NoticeMediaLayout.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/Log.h"
#include "homework/HomeworkViewModel.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/ReviewRowLayout.h"
#include "homework/ReviewRowModels.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/HomeworkImageCell.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/HomeworkViewController.h"
#include "homework/screens/QKLHomeworkCheckingListController.h"
#include "homework/screens/QKLHomeworkCheckingListViewModel.h"
#include "homework/screens/QKLZQPaperController.h"
#include "platform/UserDefaults.h"
#include "protocol/zq/ZqTypes.h"
#include "storage/QKLStorageManager.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kHomework = 1000;
constexpr int64_t kMixedClass = 301;
constexpr int64_t kNinePhotoClass = 302;
constexpr int kBusyHomework = 10000;
constexpr int64_t kBusyClass = 303;
constexpr int kMarks = 200;

const char* const kLongText =
    "今天的数学作业：1. 完成练习册第 35 页到第 37 页的全部习题，注意书写工整；2. 口算本第 12 页，"
    "限时十分钟，请家长计时并签字；3. 预习第五单元《多位数乘一位数》，把不懂的地方用铅笔标出来。"
    "明天上课前收作业，请家长检查后在作业本上签字，谢谢配合！";

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& nick, int32_t role) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  info->setNickName(nick);
  info->setRole(role);
  return info;
}

std::shared_ptr<QKLHomework> makeHomework(int i, int photos, int64_t classId) {
  auto homework = std::make_shared<QKLHomework>();
  homework->setHomeworkId(i + 1);
  homework->setCreator(user(20001, "王老师", 1));
  homework->setType(1);
  homework->setContent(i % 3 == 0 ? std::string(kLongText) + "\n" + kLongText
                                   : "第 " + std::to_string(i) + " 次作业：背诵课文第三段，明天抽查。");
  auto info = std::make_shared<QKLClassInfo>();
  info->setClassId(classId);
  info->setClassName(std::string("三年级二班"));
  homework->setClassInfos(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(1, info));
  homework->setCreateTime(1765000000 - 3600LL * i);
  std::vector<std::string> urls;
  for (int p = 0; p < photos; ++p) urls.push_back("https://img.example.test/homework/" + std::to_string(i) + "_" + std::to_string(p) + ".jpg");
  if (!urls.empty()) homework->setPhotoURLs(std::make_shared<std::vector<std::string>>(urls));
  if (i % 4 == 1) {
    auto files = std::make_shared<std::vector<std::shared_ptr<QKLAttachment>>>();
    for (int a = 0; a < 2; ++a) {
      auto file = std::make_shared<QKLAttachment>();
      file->setAttachmentId(i * 10 + a);
      file->setName(a == 0 ? "练习题.pdf" : "口算练习.docx");
      file->setWebUrl("https://school.example.test/file/" + std::to_string(i * 10 + a));
      files->push_back(file);
    }
    homework->setAttachmentList(files);
  }
  homework->setState(i % 2 ? 1 : 2);
  return homework;
}

std::shared_ptr<QKLGetHomeworkListRsp> listReply(int photosMode, int64_t classId, int count = kHomework) {
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLHomework>>>();
  for (int i = 0; i < count; ++i) list->push_back(makeHomework(i, photosMode == 9 ? 9 : i % 10, classId));
  auto reply = std::make_shared<QKLGetHomeworkListRsp>();
  reply->setHomeworkList(list);
  reply->setHasMore(true);
  reply->setUncheckCount(12);
  return reply;
}

// A reviewed homework: content row, three results and the tutor, with the parent's note on every
// other one.
std::shared_ptr<ZQHomework> makeReviewed(int i) {
  auto homework = std::make_shared<ZQHomework>();
  homework->setHomeworkId(5000 + i);
  auto subject = std::make_shared<ZQSubjectInfo>();
  subject->setSubjectId(i % 2 ? 2 : 1);
  subject->setName(std::string(i % 2 ? "数学" : "语文"));
  homework->setSubject(subject);
  homework->setState(2);
  homework->setCreateTime(1765000000 - 86400LL * i);
  std::vector<std::string> photos;
  for (int p = 0; p < 1 + i % 4; ++p) photos.push_back("https://img.example.test/review/" + std::to_string(i) + "_" + std::to_string(p) + ".jpg");
  homework->setPhotoList(std::make_shared<std::vector<std::string>>(photos));
  if (i % 2) homework->setMemo(std::string("第5题孩子不会，麻烦老师重点讲一下应用题的单位换算"));
  homework->setRightCount(18);
  homework->setWrongCount(2);
  homework->setRightRatio(std::string("90%"));
  homework->setLevel(std::string("良好"));
  homework->setComment(std::string("计算认真，应用题要注意单位，书写比上周工整多了，继续保持。"));
  auto teacher = std::make_shared<ZQTeacherInfo>();
  teacher->setTeacherId(7001 + i % 5);
  teacher->setName(std::string("张老师"));
  teacher->setAvatarURL(std::string("https://img.example.test/tutor/") + std::to_string(i % 5) + ".jpg");
  homework->setTeacher(teacher);
  return homework;
}

std::shared_ptr<ZQGetHomeworkReviewListRsp> reviewReply() {
  static const auto reply = [] {
    std::vector<std::shared_ptr<ZQHomework>> list;
    for (int i = 0; i < kHomework; ++i) list.push_back(makeReviewed(i));
    auto made = std::make_shared<ZQGetHomeworkReviewListRsp>();
    made->setHomeworkList(std::make_shared<std::vector<std::shared_ptr<ZQHomework>>>(std::move(list)));
    auto status = std::make_shared<ZQServiceStatus>();
    status->setState(2);
    status->setZorvanId(880011);
    status->setMsg(std::string("作业批改服务有效期至 2027-06-30"));
    made->setServiceStatus(status);
    made->setHasMore(false);
    return made;
  }();
  return reply;
}

// A phone's stores in a folder of their own, signed in as a parent whose homework lists of two
// classes are cached: the mixed one and the one with nine photos on every homework.
class Phone {
 public:
  Phone() : folder_(std::filesystem::temp_directory_path() / ("qkl-bench-homework-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    defaults_ = std::make_unique<UserDefaults>(folder_ / "defaults.json");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_;
    environment.databaseVersion = [] { return int64_t{3}; };
    environment.shortVersion = [] { return std::string("5.2.0"); };
    environment.userDefaults = defaults_.get();
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->loadUserDB("20011");
    for (int64_t classId : {kMixedClass, kNinePhotoClass}) {
      auto model = HomeworkViewModel::initWithClassId(classId, services().models);
      model->setLoadMore(false);
      model->mergeReply(*listReply(classId == kNinePhotoClass ? 9 : 0, classId));
    }
  }
  ~Phone() {
    storage_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The screens' services: the homework list's server never answers (the list shows its cache);
  // the review list's answers with the 1,000 reviewed homework at once.
  // The busy class's 10,000 homework, cached on first use (the other cases do without).
  void cacheBusyClass() {
    if (busyCached_) return;
    busyCached_ = true;
    auto model = HomeworkViewModel::initWithClassId(kBusyClass, services().models);
    model->setLoadMore(false);
    model->mergeReply(*listReply(0, kBusyClass, kBusyHomework));
  }

  HomeworkScreenServices services() {
    HomeworkScreenServices s;
    s.models.send = [](std::shared_ptr<ProtocolStruct> request) {
      if (request->command() == "GetHomeworkReviewListReq") {
        return Signal<std::shared_ptr<ProtocolStruct>>::just(reviewReply());
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::never();
    };
    s.models.storage = storage_.get();
    auto me = user(20011, "李明妈妈", 0);
    s.models.currentUser = [me] { return me; };
    s.models.hub = std::make_shared<QKLHomeworkManager>();
    return s;
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<QKLStorageManager> storage_;
  bool busyCached_ = false;
};

Phone& phone() {
  static Phone instance;
  return instance;
}

std::shared_ptr<HomeworkViewController> homeworkList(int64_t classId) {
  auto screen = HomeworkViewController::instantiate(phone().services());
  screen->setClassId(classId);
  return screen;
}

void showIn(Window& window, std::shared_ptr<ViewController> screen) {
  window.setRootViewController(std::make_shared<NavigationController>(std::move(screen)));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
}

// The class of a case's argument: 0 for the mixed list, 9 for nine photos on every homework,
// 10000 for the busy class (cached now, before any timing); and how many homework it holds.
int64_t classOf(int64_t arg) {
  if (arg == kBusyHomework) {
    phone().cacheBusyClass();
    return kBusyClass;
  }
  phone();
  return arg == 9 ? kNinePhotoClass : kMixedClass;
}
int homeworkIn(int64_t classId) { return classId == kBusyClass ? kBusyHomework : kHomework; }

void listFirstScreen(benchmark::State& state, int64_t classId) {
  for (auto _ : state) {
    Window window;
    auto screen = homeworkList(classId);
    showIn(window, screen);
    if (screen->viewModel()->homeWorkCount() != homeworkIn(classId)) state.SkipWithError("the cache did not come back");
    window.setRootViewController(nullptr);
  }
}
// The phone's stores are made before the timing, as the review list's are.
void BM_HomeworkListFirstScreen(benchmark::State& state) { listFirstScreen(state, classOf(0)); }
BENCHMARK(BM_HomeworkListFirstScreen)->Unit(benchmark::kMillisecond);
void BM_HomeworkListFirstScreen_10000(benchmark::State& state) { listFirstScreen(state, classOf(kBusyHomework)); }
BENCHMARK(BM_HomeworkListFirstScreen_10000)->Unit(benchmark::kMillisecond);

// Arg: as classOf()'s.
void BM_HomeworkListScrollStep(benchmark::State& state) {
  Window window;
  const int64_t classId = classOf(state.range(0));
  auto screen = homeworkList(classId);
  showIn(window, screen);
  if (screen->viewModel()->homeWorkCount() != homeworkIn(classId)) {
    state.SkipWithError("the cache did not come back");
    return;
  }
  bench::frameSteps(state, window, screen->tableView());
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_HomeworkListScrollStep)->Arg(0)->Arg(9)->Arg(kBusyHomework)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

int reviewRows(QKLHomeworkCheckingListController& screen) {
  TableView* table = screen.tableView();
  int rows = 0;
  for (int s = 0; s < screen.numberOfSections(*table); ++s) rows += screen.numberOfRows(*table, s);
  return rows;
}

void BM_ReviewListFirstScreen(benchmark::State& state) {
  phone();
  for (auto _ : state) {
    Window window;
    auto screen = QKLHomeworkCheckingListController::instantiate(phone().services());
    showIn(window, screen);
    if (screen->viewModel()->homeworkCheckingList().size() != static_cast<size_t>(kHomework)) {
      state.SkipWithError("the reply was not shown");
    }
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_ReviewListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ReviewListScrollStep(benchmark::State& state) {
  Window window;
  auto screen = QKLHomeworkCheckingListController::instantiate(phone().services());
  showIn(window, screen);
  if (screen->viewModel()->homeworkCheckingList().size() != static_cast<size_t>(kHomework)) {
    state.SkipWithError("the reply was not shown");
    return;
  }
  bench::frameSteps(state, window, screen->tableView());
  state.counters["rows"] = reviewRows(*screen);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_ReviewListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// ---- The floors: the same pixels with the least Qt work ----

// Text laid out anew as a label lays it out (lines of `width`, at most `maxLines`, none wrapped
// when `singleLine`), drawn clipped to `rect`, centred vertically and aligned as `alignment`.
void drawLabelText(QPainter& painter, QString text, const QFont& font, const QColor& color, const QRectF& rect,
                   int maxLines, bool anywhere = false, Qt::Alignment alignment = Qt::AlignLeft, bool singleLine = false,
                   const QList<QTextLayout::FormatRange>& formats = {}) {
  if (text.isEmpty() || rect.width() <= 0) return;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(singleLine ? QTextOption::NoWrap
                                : anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  double h = 0;
  int lines = 0;
  for (;;) {
    if (maxLines > 0 && lines == maxLines) break;
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(singleLine ? 1e6 : rect.width());
    line.setPosition(QPointF(0, h));
    h += line.height();
    ++lines;
  }
  layout.endLayout();
  painter.save();
  painter.setPen(color);
  painter.setClipRect(rect);
  const double top = rect.top() + std::round((rect.height() - std::ceil(h)) / 2);
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.lineAt(i);
    double x = rect.left();
    if (alignment & Qt::AlignHCenter) x += (rect.width() - line.naturalTextWidth()) / 2;
    if (alignment & Qt::AlignRight) x += rect.width() - line.naturalTextWidth();
    line.draw(&painter, QPointF(x, top));
  }
  painter.restore();
}

// A button's title as a button draws it: centred in `rect`, moved by `shift`.
void drawTitle(QPainter& painter, const QString& title, const QFont& font, const QColor& color, const QRectF& rect,
               double shift = 0) {
  const QFontMetricsF metrics(font);
  const double textWidth = std::min(metrics.horizontalAdvance(title), rect.width());
  painter.setPen(color);
  painter.setFont(font);
  painter.drawText(QRectF(rect.left() + (rect.width() - textWidth) / 2 + shift, rect.top(), textWidth, rect.height()),
                   Qt::AlignCenter, title);
}

QImage grab(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

// How far the floor's first frame is from the list's, as a percentage of the pixels; both saved
// under QKL_BENCH_DUMP (a folder) when it is set.
double differingPixels(QWidget& list, QWidget& floor, const char* name) {
  const QImage ours = grab(list);
  const QImage painted = grab(floor);
  int64_t differing = 0;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != painted.pixel(x, y);
  }
  if (const char* dump = std::getenv("QKL_BENCH_DUMP")) {
    ours.save(QString::fromUtf8(dump) + "/" + name + "-ours.png");
    painted.save(QString::fromUtf8(dump) + "/" + name + "-floor.png");
  }
  return 100.0 * static_cast<double>(differing) / (ours.width() * ours.height());
}

// A window's worth of a list drawn by one widget: the bar with its title, then the rows that
// `offset` brings into view, each drawn by `drawRow` at its pixel top and height.
class PaintedList : public QWidget {
 public:
  explicit PaintedList(QString title) : title_(std::move(title)) { resize(Window::kDefaultSize); }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return tops_.empty() ? 0 : tops_.back(); }
  void setOffset(double offset) { offset_ = offset; }
  double offset() const { return offset_; }

 protected:
  // Row i spans tops_[i] to tops_[i + 1] of the content.
  std::vector<double> tops_;
  virtual void drawRow(QPainter& painter, size_t row, int top, int height) = 0;

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = NavigationBar::kHeight;
    painter.fillRect(QRectF(0, top, width(), height() - top), background_);
    painter.save();
    painter.translate(0, top);
    painter.setClipRect(QRectF(0, 0, width(), height() - top));
    if (tops_.size() > 1) {
      const auto first = std::upper_bound(tops_.begin(), tops_.end(), offset_);
      for (size_t i = first == tops_.begin() ? 0 : static_cast<size_t>(first - tops_.begin()) - 1; i + 1 < tops_.size(); ++i) {
        const int y0 = static_cast<int>(std::lround(tops_[i] - offset_));
        if (y0 >= height()) break;
        const int y1 = static_cast<int>(std::lround(tops_[i + 1] - offset_));
        if (y1 > y0) drawRow(painter, i, y0, y1 - y0);
      }
    }
    painter.restore();
    painter.fillRect(QRectF(0, 0, width(), top), QColor(0xf8, 0xf8, 0xf8));
    painter.fillRect(QRectF(0, top - 1, width(), 1), QColor(0xdd, 0xdd, 0xdd));
    painter.setFont(boldSystemFont(17));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, NavigationBar::kStatusBarHeight, width(), NavigationBar::kBarHeight), Qt::AlignCenter, title_);
  }

  QColor background_{0xf0, 0xf0, 0xf0};

 private:
  QString title_;
  double offset_ = 0;
};

// Scroll steps of a screen height through the floor, as frameSteps does through a list.
void floorSteps(benchmark::State& state, PaintedList& floor) {
  bench::floorScrollSteps(
      state, floor, floor.viewportHeight(), floor.contentHeight(), [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}

// The homework list drawn by one widget from the rows its model restores, measured as the list
// measures them: the reminder, then each homework's text (folded), "查看全文", photo places,
// attachment buttons, scope line, delete button, hairline and action title.
class PaintedHomework : public PaintedList {
 public:
  explicit PaintedHomework(int64_t classId) : PaintedList(QStringLiteral("家庭作业")) {
    model_ = HomeworkViewModel::initWithClassId(classId, phone().services().models);
    rows_ = model_->homeworkCellModelArray();
    const double width = this->width();
    // Rows as the table stacks them: a reminder section of one row, then the homework's.
    double y = 0;
    if (model_->privilegeStatus() != 1 && model_->needShowNotice()) {
      reminder_ = QString::fromStdString(model_->noticeMessage());
      tops_.push_back(0.1);
      y = 0.1 + 40 + 0.1;
    } else {
      y = 10 - 0.1;
    }
    y += 0.1;
    for (const auto& row : *rows_) {
      tops_.push_back(y);
      y += HomeworkImageCell::heightForRow(*row, width);
    }
    tops_.push_back(y);
  }
  size_t rows() const { return rows_->size(); }

 protected:
  void drawRow(QPainter& painter, size_t index, int top, int height) override {
    const double width = this->width();
    if (reminder_ && index == 0) {
      painter.fillRect(QRect(0, top, static_cast<int>(width), height), QColor(0xff, 0xf8, 0xe1));
      drawLabelText(painter, *reminder_, systemFont(14), QColor(0xe6, 0x7e, 0x22), QRectF(15, top, width - 30, height), 1,
                    false, Qt::AlignLeft, true);
      return;
    }
    const HomeworkRow& row = *(*rows_)[index - (reminder_ ? 1 : 0)];
    painter.fillRect(QRect(0, top, static_cast<int>(width), height), Qt::white);
    constexpr double kInset = 10;
    const HomeworkRow::Measured& m = row.measured;
    const bool foldable = m.contentLines > HomeworkImageCell::kFoldedLines;
    const double summary = row.unfolded ? m.contentHeight : m.foldedHeight;
    double y = top + kInset;
    drawLabelText(painter, QString::fromStdString(row.content), systemFont(16), QColor(0x33, 0x33, 0x33),
                  QRectF(kInset, y, width - 2 * kInset, summary).toRect(),
                  foldable && !row.unfolded ? HomeworkImageCell::kFoldedLines : 0);
    y += summary;
    if (foldable) {
      drawTitle(painter, row.unfolded ? QStringLiteral("收起") : QStringLiteral("查看全文"), systemFont(14),
                QColor(0x42, 0x73, 0x9a), QRectF(kInset, y + 2, 70, 21).toRect());
      y += 25;
    }
    y += 12;
    const std::vector<MediaFrame> photos = noticePhotoFrames(row.photoUrls.size(), width - 2 * kInset);
    double photosBottom = 0;
    for (const MediaFrame& f : photos) {
      painter.fillRect(QRectF(kInset + f.x, y + f.y, f.width, f.height).toRect(), QColor(0xee, 0xee, 0xee));
      photosBottom = std::max(photosBottom, f.y + f.height);
    }
    y += photos.empty() ? 0 : photosBottom + 5;
    if (!row.attachments.empty()) {
      const QFont font = systemFont(13);
      const QFontMetricsF metrics(font);
      std::vector<double> widths;
      for (const auto& a : row.attachments) widths.push_back(metrics.horizontalAdvance(QString::fromStdString(a->name().value_or(""))));
      const auto frames = noticeAttachmentFrames(widths, width - 2 * kInset);
      for (size_t i = 0; i < frames.size(); ++i) {
        const QRectF button = QRectF(kInset + frames[i].x, y + frames[i].y, frames[i].width, frames[i].height).toRect();
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        const double side = 13.5;
        attachmentIcon_.draw(painter, QRectF(button.left() + 15 - side / 2, button.top() + button.height() / 2 - side / 2, side, side).toRect());
        attachmentArrow_.draw(painter, QRectF(button.right() + 1 - 15 - side / 2, button.top() + button.height() / 2 + 1 - side / 2, side, side).toRect());
        drawTitle(painter, QString::fromStdString(row.attachments[i]->name().value_or("")), font,
                  QColor::fromRgbF(0.259f, 0.451f, 0.604f), button, 5);
      }
    }
    y += m.filesHeight + 10;
    constexpr double kDeleteWidth = 52;
    const double scopeWidth = width - (row.showDeletedButton ? kInset + kDeleteWidth + kInset : 2 * kInset);
    drawLabelText(painter, QString::fromStdString(row.scopeString.value_or(row.dateString)), systemFont(12),
                  QColor(0x99, 0x99, 0x99), QRectF(kInset, y, scopeWidth, m.scopeHeight).toRect(), 0);
    if (row.showDeletedButton) {
      drawTitle(painter, QStringLiteral("删除"), systemFont(12), QColor(0x42, 0x73, 0x9a),
                QRectF(width - kDeleteWidth, y - 5, kDeleteWidth, 30).toRect());
    }
    y += m.scopeHeight + 10;
    if (row.rightButtonStyle != 0) {
      painter.fillRect(QRectF(0, y, width, 0.5).toRect().adjusted(0, 0, 0, 1), QColor(0xe5, 0xe5, 0xe5));
      const int32_t style = row.rightButtonStyle;
      const QString title = style == 1 ? QStringLiteral("确认完成") : style == 2 ? QStringLiteral("已完成") : QStringLiteral("查看完成情况");
      drawTitle(painter, title, systemFont(15),
                style == 2 ? QColor::fromRgbF(0.7473f, 0.7473f, 0.7473f) : QColor(0x39, 0xb5, 0x4a),
                QRectF(0, y, width, 44).toRect());
    }
  }

 private:
  std::shared_ptr<HomeworkViewModel> model_;
  std::shared_ptr<HomeworkViewModel::Rows> rows_;
  std::optional<QString> reminder_;
  Image attachmentIcon_ = Image::named("attachment_icon");
  Image attachmentArrow_ = Image::named("attachment_arrow");
};

void floorFirstPaint(benchmark::State& state, int64_t classId) {
  for (auto _ : state) {
    PaintedHomework floor(classId);
    floor.show();
    QCoreApplication::processEvents();
    floor.repaint();
    if (floor.rows() != static_cast<size_t>(homeworkIn(classId))) state.SkipWithError("the cache did not come back");
  }
}
void BM_HomeworkFloorFirstPaint(benchmark::State& state) { floorFirstPaint(state, classOf(0)); }
BENCHMARK(BM_HomeworkFloorFirstPaint)->Unit(benchmark::kMillisecond);
void BM_HomeworkFloorFirstPaint_10000(benchmark::State& state) { floorFirstPaint(state, classOf(kBusyHomework)); }
BENCHMARK(BM_HomeworkFloorFirstPaint_10000)->Unit(benchmark::kMillisecond);

// Arg: as classOf()'s.
void BM_HomeworkFloorScrollStep(benchmark::State& state) {
  const int64_t classId = classOf(state.range(0));
  PaintedHomework floor(classId);
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  {
    Window list;
    showIn(list, homeworkList(classId));
    state.counters["differing_pixels_pct"] =
        differingPixels(list, floor, state.range(0) == 9 ? "homework-nine" : state.range(0) == 0 ? "homework" : "homework-busy");
    list.setRootViewController(nullptr);
  }
  floorSteps(state, floor);
}
BENCHMARK(BM_HomeworkFloorScrollStep)->Arg(0)->Arg(9)->Arg(kBusyHomework)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The review list drawn by one widget from the rows its model builds from the same reply,
// measured by the same layout managers: each homework's date and state with its photo tiles, the
// note, the three results, the tutor's avatar and name, and the gap under each homework.
class PaintedReview : public PaintedList {
 public:
  PaintedReview() : PaintedList(QStringLiteral("作业批改")) {
    model_ = std::make_shared<QKLHomeworkCheckingListViewModel>(phone().services().models);
    model_->fetchHomeworkCheckingList().subscribe([](const auto&) {}, [](const Error&) {}, [] {});
    double y = 0;
    for (const auto& manager : model_->layoutManagerArray()) {
      manager->layoutWithContainer(this);
      for (const LayoutContainer& row : manager->containers()) {
        tops_.push_back(y);
        rows_.push_back(&row);
        y += row.itemHeight;
      }
      // The gap under each homework.
      tops_.push_back(y);
      rows_.push_back(nullptr);
      y += 8;
    }
    tops_.push_back(y);
  }
  size_t homework() const { return model_->layoutManagerArray().size(); }

 protected:
  void drawRow(QPainter& painter, size_t index, int top, int height) override {
    const LayoutContainer* row = rows_[index];
    const int width = this->width();
    if (!row) {
      painter.fillRect(QRect(0, top, width, height), QColor(0xf7, 0xf7, 0xf7));
      return;
    }
    painter.fillRect(QRect(0, top, width, height), Qt::white);
    if (const auto* content = std::any_cast<QKLHomeworkCheckingContentModel>(&row->content)) {
      drawLabelText(painter, QString::fromStdString(content->title), systemFont(14), QColor(0x33, 0x33, 0x33),
                    QRectF(10, top + 10, width / 2 + 60, 17), 1, false, Qt::AlignLeft, true);
      drawLabelText(painter, QString::fromStdString(content->state.value_or("")), systemFont(14), QColor(0x39, 0xb5, 0x4a),
                    QRectF(width / 2 + 70, top + 10, width / 2 - 80, 17), 1, false, Qt::AlignRight, true);
      const size_t count = content->photoUrls.size();
      const double step = content->defaultImageSize + content->imageSpacing;
      const size_t columns = static_cast<size_t>(reviewPhotoColumns(count));
      const int side = static_cast<int>(content->defaultImageSize);
      for (size_t i = 0; i < count; ++i) {
        const QRect tile = count == 1 ? QRect(10, top + 47, 100, side)
                                      : QRect(10 + static_cast<int>(step * static_cast<double>(i % columns)),
                                              top + 47 + static_cast<int>(step * static_cast<double>(i / columns)), side, side);
        painter.fillRect(tile, QColor(0xee, 0xee, 0xee));
        const QSizeF scaled = placeholder_.size().scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.save();
        painter.setClipRect(tile);
        placeholder_.draw(painter, QRectF(QPointF(tile.left() + (tile.width() - scaled.width()) / 2,
                                                  tile.top() + (tile.height() - scaled.height()) / 2), scaled));
        painter.restore();
      }
    } else if (const auto* note = std::any_cast<QKLHomeworkCheckingAdditionModel>(&row->content)) {
      drawStyled(painter, note->content, QRectF(15, top, std::max(0, width - 30), height), 0);
    } else if (const auto* result = std::any_cast<QKLHomeworkCheckingResultModel>(&row->content)) {
      const double titleWidth = std::ceil(drawStyled(painter, result->title, QRectF(15, top, width, height), 1, true)) + 1;
      drawStyled(painter, result->detail, QRectF(15 + titleWidth, top, std::max(0.0, width - 30 - titleWidth), height), 0);
    } else if (const auto* tutor = std::any_cast<QKLHomeworkCheckingHeaderModel>(&row->content)) {
      avatar_.draw(painter, QRect(10, top + (height - 26) / 2, 26, 26));
      drawLabelText(painter, QString::fromStdString(tutor->name), systemFont(13), QColor(0x33, 0x33, 0x33),
                    QRectF(44, top, width / 2 - 44, height), 1, false, Qt::AlignLeft, true);
      drawLabelText(painter, QString::fromStdString(tutor->detail), systemFont(12), QColor(0x99, 0x99, 0x99),
                    QRectF(width / 2, top, width / 2 - 10, height), 1, false, Qt::AlignRight, true);
    }
  }

 private:
  // A styled text as its label draws it. With `fitWidth`, on one line in the width it takes (as a
  // result's caption is sized to fit, then drawn), and returns that width.
  static double drawStyled(QPainter& painter, const StyledText& text, QRectF rect, int maxLines, bool fitWidth = false) {
    if (text.empty()) return 0;
    QString whole;
    QList<QTextLayout::FormatRange> formats;
    for (const AttributedText& run : text) {
      const QString part = QString::fromStdString(run.text);
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(whole.size());
      range.length = static_cast<int>(part.size());
      range.format.setFont(systemFont(run.style.fontSize));
      if (run.style.color) range.format.setForeground(colorWithRGB(*run.style.color));
      formats.append(range);
      whole += part;
    }
    const QFont font = systemFont(text.front().style.fontSize);
    const QColor color = text.front().style.color ? colorWithRGB(*text.front().style.color) : QColor(Qt::black);
    if (fitWidth) {
      QTextLayout layout(whole, font);
      layout.setFormats(formats);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(1e6);
      layout.endLayout();
      const double natural = line.naturalTextWidth();
      rect.setWidth(std::ceil(std::min(natural, rect.width())) + 1);
      drawLabelText(painter, whole, font, color, rect, 1, false, Qt::AlignLeft, true, formats);
      return natural;
    }
    drawLabelText(painter, whole, font, color, rect, maxLines, false, Qt::AlignLeft, maxLines == 1, formats);
    return 0;
  }

  std::shared_ptr<QKLHomeworkCheckingListViewModel> model_;
  std::vector<const LayoutContainer*> rows_;
  Image placeholder_ = Image::named("placeholder");
  Image avatar_ = Image::named("avatar_default");
};

void BM_ReviewFloorFirstPaint(benchmark::State& state) {
  phone();
  for (auto _ : state) {
    PaintedReview floor;
    floor.show();
    QCoreApplication::processEvents();
    floor.repaint();
    if (floor.homework() != static_cast<size_t>(kHomework)) state.SkipWithError("the reply was not shown");
  }
}
BENCHMARK(BM_ReviewFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ReviewFloorScrollStep(benchmark::State& state) {
  PaintedReview floor;
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  {
    Window list;
    showIn(list, QKLHomeworkCheckingListController::instantiate(phone().services()));
    state.counters["differing_pixels_pct"] = differingPixels(list, floor, "review");
    list.setRootViewController(nullptr);
  }
  floorSteps(state, floor);
}
BENCHMARK(BM_ReviewFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// A photographed page of homework, as the tutor's paper shows it.
QImage paperPhoto() {
  QImage photo(600, 800, QImage::Format_RGB32);
  photo.fill(QColor(0xfb, 0xfa, 0xf3));
  QPainter painter(&photo);
  painter.setPen(QColor(0x9a, 0xb8, 0xd8));
  for (int y = 40; y < 800; y += 32) painter.drawLine(20, y, 580, y);
  return photo;
}

// 200 marks spread over the photo: ticks, explanations, complaints, voices and texts in turn.
std::shared_ptr<ZQPaper> paperWithMarks() {
  auto marks = std::make_shared<std::vector<std::shared_ptr<ZQCheckMark>>>();
  for (int i = 0; i < kMarks; ++i) {
    auto mark = std::make_shared<ZQCheckMark>();
    mark->setMarkId(10000 + i);
    mark->setSeqId(i + 1);
    mark->setState(static_cast<int16_t>(1 + i % 5));
    auto position = std::make_shared<ZQPoint>();
    position->setX(0.05 + 0.85 * ((i * 37) % 100) / 100.0);
    position->setY(0.05 + 0.85 * ((i * 61) % 100) / 100.0);
    mark->setPosition(position);
    if (i % 5 == 3) mark->setAudioURL(std::string("https://voice.example.test/") + std::to_string(i) + ".amr");
    if (i % 5 == 4) mark->setContent(std::string("单位写错了，应该是厘米。"));
    mark->setTag(std::string(i % 2 ? "计算" : "审题"));
    marks->push_back(mark);
  }
  auto paper = std::make_shared<ZQPaper>();
  paper->setPaperId(900);
  paper->setSeq(1);
  paper->setWidth(600);
  paper->setHeight(800);
  paper->setMarkList(marks);
  return paper;
}

// The page as the papers screen holds it: the box under the bar and above the buttons.
const QSize kPaperBox(375, 543);

struct PaperPage {
  PaperPage() : page(0, std::make_shared<QKLHomeworkManager>(), {}) {
    page.resize(kPaperBox);
    page.setPaper(paperWithMarks());
    page.annotateImageView()->imageView()->setImage(Image::fromImage(paperPhoto()));
    page.show();
    QCoreApplication::processEvents();
    page.repaint();
  }
  QKLZQPaperController page;
};

void BM_PaperLayoutPass(benchmark::State& state) {
  PaperPage paper;
  AnnotateImageView* photo = paper.page.annotateImageView();
  if (photo->annotations().size() != static_cast<size_t>(kMarks)) {
    state.SkipWithError("the marks were not built");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    // A change of height moves every mark.
    paper.page.resize(kPaperBox.width(), kPaperBox.height() - (++i % 2) * 40);
    paper.page.layoutIfNeeded();
    photo->layoutIfNeeded();
    paper.page.repaint();
  }
}
BENCHMARK(BM_PaperLayoutPass)->Unit(benchmark::kMillisecond);

// One quarter turn: the turned layout with the turn's first frame, a frame halfway and the last.
void BM_PaperQuarterTurn(benchmark::State& state) {
  PaperPage paper;
  AnnotateImageView* photo = paper.page.annotateImageView();
  for (auto _ : state) {
    photo->rotateRight();
    paper.page.repaint();
    QVariantAnimation* turn = nullptr;
    for (auto* animation : photo->findChildren<QVariantAnimation*>()) {
      if (animation->state() == QAbstractAnimation::Running) turn = animation;
    }
    if (!turn) {
      state.SkipWithError("the photo did not turn");
      break;
    }
    turn->setCurrentTime(150);
    paper.page.repaint();
    turn->setCurrentTime(300);
    paper.page.repaint();
    // The finished turn deletes itself later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_PaperQuarterTurn)->Unit(benchmark::kMillisecond);

// The peer: one widget that fits the same photo into its box and paints the same icons at the
// same spots, with the same badges (their sizes measured as the badge measures them), under a
// turned painter while a turn is on.
class PaintedPaper : public QWidget {
 public:
  PaintedPaper() : photo_(paperPhoto()), paper_(paperWithMarks()), font_(systemFont(9)) {
    const char* names[] = {"homeworkreview_ticket", "homeworkreview_review", "homework_complain", "homework_audio_3",
                           "homework_text"};
    for (const char* name : names) icons_.push_back(Image::named(name));
    badge_ = Image::named("homework_mark_bg");
    places_.resize(paper_->markList()->size());
  }

  // The turn in degrees.
  void setAngle(double angle) { angle_ = angle; }
  double angle() const { return angle_; }

  // Computes where the photo and each mark go for the current size and turn.
  void layout() {
    const bool across = std::lround(angle_ / 90) % 2 != 0;
    box_ = across ? QSizeF(height(), width()) : QSizeF(width(), height());
    const double scale = std::min(box_.width() / 600, box_.height() / 800);
    fitted_ = QRectF((box_.width() - 600 * scale) / 2, (box_.height() - 800 * scale) / 2, 600 * scale, 800 * scale);
    const QFontMetricsF metrics(font_);
    const auto& marks = *paper_->markList();
    for (size_t i = 0; i < marks.size(); ++i) {
      const ZQCheckMark& mark = *marks[i];
      const Image& icon = icons_[static_cast<size_t>(mark.state() - 1)];
      Place& place = places_[i];
      place.icon = &icon;
      place.rect = QRectF(fitted_.x() + fitted_.width() * mark.position()->x(),
                          fitted_.y() + fitted_.height() * mark.position()->y(), icon.size().width(), icon.size().height());
      place.badge = mark.state() == 4 || mark.state() == 5;
      if (place.badge) {
        place.number = QString::number(mark.seqId());
        place.title = QString::fromStdString(mark.tag().value_or(""));
        const double numberWidth = std::max(metrics.horizontalAdvance(place.number) + 6, 12.0);
        const double width = numberWidth + 3 + 3 + metrics.horizontalAdvance(place.title) + 3 + 2;
        place.badgeRect = QRectF(place.rect.right() - 5, place.rect.top() + 5 - 18, width, 18);
        place.square = QRectF(place.badgeRect.x() + 3, place.badgeRect.y() + 3, numberWidth, 12);
      }
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::white);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    painter.translate(-box_.width() / 2, -box_.height() / 2);
    painter.drawImage(fitted_, photo_);
    painter.setFont(font_);
    for (const Place& place : places_) {
      place.icon->draw(painter, place.rect);
      if (!place.badge) continue;
      badge_.draw(painter, place.badgeRect);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgbF(0.9961, 0.349, 0.2431));
      painter.drawRoundedRect(place.square, 6, 6);
      painter.setPen(Qt::white);
      painter.drawText(place.square, Qt::AlignCenter, place.number);
      painter.drawText(place.badgeRect.adjusted(place.square.width() + 6, 0, 0, 0), Qt::AlignVCenter, place.title);
    }
  }

 private:
  struct Place {
    const Image* icon = nullptr;
    QRectF rect;
    bool badge = false;
    QString number;
    QString title;
    QRectF badgeRect;
    QRectF square;
  };
  QImage photo_;
  std::shared_ptr<ZQPaper> paper_;
  QFont font_;
  std::vector<Image> icons_;
  Image badge_;
  std::vector<Place> places_;
  QSizeF box_;
  QRectF fitted_;
  double angle_ = 0;
};

void BM_PaintedPaperLayoutPass(benchmark::State& state) {
  PaintedPaper paper;
  paper.resize(kPaperBox);
  paper.layout();
  paper.show();
  QCoreApplication::processEvents();
  paper.repaint();
  int i = 0;
  for (auto _ : state) {
    paper.resize(kPaperBox.width(), kPaperBox.height() - (++i % 2) * 40);
    paper.layout();
    paper.repaint();
  }
}
BENCHMARK(BM_PaintedPaperLayoutPass)->Unit(benchmark::kMillisecond);

void BM_PaintedPaperQuarterTurn(benchmark::State& state) {
  PaintedPaper paper;
  paper.resize(kPaperBox);
  paper.layout();
  paper.show();
  QCoreApplication::processEvents();
  paper.repaint();
  for (auto _ : state) {
    const double from = paper.angle();
    paper.setAngle(from + 90);
    paper.layout();
    paper.setAngle(from);
    paper.repaint();
    paper.setAngle(from + 45);
    paper.repaint();
    paper.setAngle(std::fmod(from + 90, 360));
    paper.repaint();
  }
}
BENCHMARK(BM_PaintedPaperQuarterTurn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qkl
