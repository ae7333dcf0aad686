// The homework screens at a busy account's sizes, offscreen, each case meant to run in a process
// of its own (bench/run.sh does):
// - BM_HomeworkListFirstScreen: a parent's homework list of 1,000 homework (long texts, 0 to 9
//   photos, attachments on every fourth) from making the screen, which restores the cache, to its
//   first painted frame; peer: BM_TableFirstScreen/10000 of bench/ui (target within 2x).
// - BM_HomeworkListScrollStep/0: one screen-height scroll step of that list, layout and paint;
//   /9: the same with nine photos on every homework. Median and worst step as counters; peer:
//   BM_TableScrollStep of bench/ui (targets: within 2x, resp. 3x; worst under one 16.7 ms frame).
// - BM_ReviewListFirstScreen: the review list of 1,000 reviewed homework (five or six rows each)
//   from making the screen, its reply already at hand, to its first painted frame; peer as above.
// - BM_ReviewListScrollStep: a scroll step of that list; peer and targets as the homework list's.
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
#include <QVariantAnimation>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchScroll.h"
#include "foundation/Log.h"
#include "homework/HomeworkViewModel.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/AnnotateImageView.h"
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
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kHomework = 1000;
constexpr int64_t kMixedClass = 301;
constexpr int64_t kNinePhotoClass = 302;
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

std::shared_ptr<QKLGetHomeworkListRsp> listReply(int photosMode, int64_t classId) {
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLHomework>>>();
  for (int i = 0; i < kHomework; ++i) list->push_back(makeHomework(i, photosMode == 9 ? 9 : i % 10, classId));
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

// Scroll steps of a screen height through `table`, wrapping to the top at the end: the time per
// step, with the median and worst step as counters.
void scrollSteps(benchmark::State& state, Window& window, TableView* table) {
  const double step = table->viewport()->height();
  std::vector<double> steps;
  steps.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double end = table->contentSize().height() - step;
    double next = table->contentOffset().y() + step;
    if (next > end) next = 0;
    table->setContentOffset(QPointF(0, next));
    bench::settleFrame();  // the reused cells' queued layouts
    window.repaint();
    steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();
}

void BM_HomeworkListFirstScreen(benchmark::State& state) {
  // The phone's stores are made before the timing, as the review list's are.
  phone();
  for (auto _ : state) {
    Window window;
    auto screen = homeworkList(kMixedClass);
    showIn(window, screen);
    if (screen->viewModel()->homeWorkCount() != kHomework) state.SkipWithError("the cache did not come back");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_HomeworkListFirstScreen)->Unit(benchmark::kMillisecond);

// Arg: 0 for the mixed list, 9 for nine photos on every homework.
void BM_HomeworkListScrollStep(benchmark::State& state) {
  Window window;
  auto screen = homeworkList(state.range(0) == 9 ? kNinePhotoClass : kMixedClass);
  showIn(window, screen);
  if (screen->viewModel()->homeWorkCount() != kHomework) {
    state.SkipWithError("the cache did not come back");
    return;
  }
  scrollSteps(state, window, screen->tableView());
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_HomeworkListScrollStep)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(2000);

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
  scrollSteps(state, window, screen->tableView());
  state.counters["rows"] = reviewRows(*screen);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_ReviewListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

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
