// Tour entries of the homework review pieces: the rows of a reviewed homework (results, note,
// voice), the analysis and tutor rows, the service page's head and lines, the popups' radio
// buttons, and a tutor's text comment over the whole window.

#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <memory>

#include "TourRegistry.h"
#include "homework/ReviewRowModels.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/FullScreenTextView.h"
#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"
#include "homework/screens/QKLHomeworkCheckingContentCell.h"
#include "homework/screens/QKLHomeworkCheckingHeaderCell.h"
#include "homework/screens/QKLTopIntroductionCell.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "homework/screens/PopRadioButton.h"
#include "homework/screens/QKLDetailInformationCell.h"
#include "homework/screens/QKLHeadView.h"
#include "homework/screens/QKLHomeworkCheckingAdditionCell.h"
#include "homework/screens/QKLHomeworkCheckingAudioCell.h"
#include "homework/screens/QKLHomeworkCheckingResultCell.h"
#include "homework/screens/QKLServiceInfoCell.h"
#include "homework/screens/QKLTeacherInfoCommentCell.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl::tour::homework_tour {
namespace {

// Shows the homework review pieces with fixed data, so no service is asked. Four screens build
// their views in loadView: loose rows stacked by hand, a service head, a drawn paper with marks,
// and a table whose sections are driven by layout managers. demoHomework feeds both the stacked
// rows and the reviewed homework of the table, so a change there shows in both. Entries whose
// picture depends on an animation pass a hook that runs after the screen is shown and moves the
// animation to its end.
ZQHomework demoHomework() {
  ZQHomework homework;
  homework.setRightCount(18);
  homework.setWrongCount(2);
  homework.setRightRatio("90%");
  homework.setLevel("良好");
  homework.setComment("计算认真，应用题要注意单位。");
  homework.setMemo("第5题孩子不会，麻烦老师讲一下");
  homework.setAudioURL("http://127.0.0.1/voice.amr");
  return homework;
}

// Stacks one row of each kind without a table, so every row is given its height here and nothing
// is recycled. The radio buttons sit in a white box of their own below the rows.
class ReviewRowsScreen : public ViewController {
 public:
  ReviewRowsScreen() { setTitle("批改结果"); }
  void loadView() override {
    auto* root = new View;
    root->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
    setView(root);
    const ZQHomework homework = demoHomework();
    int y = 0;
    // Captures y by reference, so the calls must come in display order. The extra point leaves a
    // line of the grey background between rows: the addition row takes 0 to 40, the first result
    // starts at 41 and the second at 41 + 36 + 1 = 78.
    auto place = [&](QWidget* row, int height) {
      // The new parent also takes ownership, which is why the rows are created with plain new and
      // never deleted here.
      row->setParent(root);
      row->setGeometry(0, y, 375, height);
      y += height + 1;
    };
    auto addition = new QKLHomeworkCheckingAdditionCell;
    addition->refreshUIWithModel(*QKLHomeworkCheckingAdditionModel::modelWithHomework(homework));
    place(addition, 40);
    for (const auto& result : QKLHomeworkCheckingResultModel::resultsWithHomework(homework)) {
      auto cell = new QKLHomeworkCheckingResultCell;
      cell->refreshUIWithModel(result);
      place(cell, 36);
    }
    auto audio = new QKLHomeworkCheckingAudioCell(nullptr);
    place(audio, static_cast<int>(QKLHomeworkCheckingAudioModel::kRowHeight));

    auto info = new QKLDetailInformationCell;
    info->title()->setText(std::string("从业经历"));
    info->content()->setText(std::string("北京师范大学数学系毕业，从事小学数学教学十二年，擅长应用题与计算方法的讲解。"));
    // The height depends on the wrapped text, so both texts have to be set before it is asked for.
    place(info, static_cast<int>(info->heightForWidth(375)));

    auto comment = new QKLTeacherInfoCommentCell;
    comment->avatar()->setImage(Image::named("avatar_default"));
    comment->name()->setText(std::string("李明的家长"));
    comment->mark()->setText(std::string("三年级"));
    comment->comment()->setText(std::string("讲解很耐心，孩子一下就听懂了！"));
    comment->date()->setText(std::string("发布时间：2026-12-01"));
    place(comment, static_cast<int>(comment->heightForWidth(375)));

    const char* lines[] = {"专业老师一对一批改", "错题语音讲解"};
    const char* icons[] = {"homework_service_1", "homework_service_2"};
    for (int i = 0; i < 2; ++i) {
      auto line = new QKLServiceInfoCell;
      line->icon()->setImage(Image::named(icons[i]));
      line->info()->setText(std::string(lines[i]));
      place(line, 50);
    }

    // y already includes the gap after the last row, so with the 8 added here 9 points of
    // background show above the box.
    auto* radios = new View(root);
    radios->setBackgroundColor(Qt::white);
    radios->setGeometry(0, y + 8, 375, 90);
    auto* first = new PopRadioButton(radios);
    first->setTitle("老师讲解有误");
    first->setSelected(true);
    // Measured at the same 335 width the button is given, so the title wraps as it was measured;
    // the 2 points are slack for the fraction the cast cuts off.
    first->setGeometry(20, 10, 335, static_cast<int>(first->sizeThatFits(QSizeF(335, 0)).height()) + 2);
    auto* second = new PopRadioButton(radios);
    second->setTitle("讲解太简单，没有说明为什么这样做，孩子还是不明白，希望老师能讲得更详细一些");
    // The second button starts at 40 in a box 90 high, so a title needing more than 50 points
    // would be clipped.
    second->setGeometry(20, 40, 335, static_cast<int>(second->sizeThatFits(QSizeF(335, 0)).height()) + 2);
  }
};

// One flag decides the tip, the ticket, the button title and the height together, so the head
// can't show the trial's text with the other state's layout.
class ServiceHeadScreen : public ViewController {
 public:
  explicit ServiceHeadScreen(bool coupon) : coupon_(coupon) { setTitle("作业批改"); }
  void loadView() override {
    auto* root = new View;
    root->setBackgroundColor(Qt::white);
    setView(root);
    auto* head = new QKLHeadView(root);
    head->tips()->setText(std::string(coupon_ ? "您已获得作业批改免费体验资格，体验期内可免费提交作业批改"
                                              : "开通作业批改服务，专业老师帮孩子检查作业"));
    head->letfDays()->setText(std::string("剩余3天"));
    head->ticketImage()->setHidden(!coupon_);
    head->clickBtn()->setTitle(coupon_ ? "立即体验" : "立即开通");
    // Asked for last, once the texts are in place, and with the same width of 375 that the head is
    // given.
    head->setGeometry(0, 0, 375, static_cast<int>(head->heightWithCoupon(coupon_, 375)));
  }

 private:
  bool coupon_;
};

// A photographed exercise sheet, drawn: 800 x 600 pixels.
Image paperPhoto() {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(QColor(0xfb, 0xf8, 0xf0));
  QPainter painter(&image);
  painter.setPen(QColor(0xc8, 0xd6, 0xe5));
  // Ruled lines every 60 pixels, from 60 to 540.
  for (int y = 60; y < 600; y += 60) painter.drawLine(0, y, 800, y);
  painter.setPen(QColor(0x33, 0x33, 0x33));
  QFont font = painter.font();
  // A size in pixels keeps the lettering in proportion to the 800 by 600 sheet whatever the
  // screen's resolution.
  font.setPixelSize(30);
  painter.setFont(font);
  const char* lines[] = {"1. 25 + 37 = 62", "2. 84 - 29 = 55", "3. 6 × 8 = 46", "4. 72 ÷ 9 = 8", "5. 一共有多少棵树？ 48棵"};
  // The second argument is the baseline, so the five lines stand at 100, 200, 300, 400 and 500.
  // The texts hold characters beyond ASCII and are decoded as UTF-8.
  for (int i = 0; i < 5; ++i) painter.drawText(40, 100 + i * 100, QString::fromUtf8(lines[i]));
  return Image::fromImage(image);
}

// Lays marks over the drawn sheet and keeps the photo view reachable for turnOnce. The view tree
// owns photo_; the member is only a pointer to it and stays null until loadView has run.
class AnnotatedPaperScreen : public ViewController {
 public:
  AnnotatedPaperScreen() { setTitle("批改详情"); }
  void loadView() override {
    auto* root = new View;
    root->setBackgroundColor(Qt::black);
    setView(root);
    photo_ = new AnnotateImageView(root);
    photo_->imageView()->setImage(paperPhoto());
    // x and y lie between 0 and 1. Taken as parts of the 800 by 600 sheet, the second mark's 0.27
    // is 162 pixels down, a little above the baseline of the second exercise at 200.
    struct Mark {
      double x, y;
      const char* icon;
      bool badge;
      const char* title;
    };
    const Mark marks[] = {{0.32, 0.1, "homeworkreview_ticket", false, ""}, {0.32, 0.27, "homeworkreview_ticket", false, ""},
                          {0.3, 0.43, "homeworkreview_review", false, ""}, {0.3, 0.6, "homework_complain", false, ""},
                          {0.75, 0.77, "homework_audio_3", true, "语音讲解"}, {0.6, 0.9, "homework_text", true, "解题思路"}};
    int number = 1;
    for (const Mark& mark : marks) {
      auto annotation = std::make_shared<Annotation>();
      annotation->position = QPointF(mark.x, mark.y);
      annotation->image = Image::named(mark.icon);
      annotation->showMarker = mark.badge;
      // Counts every mark, also those without a badge, so the two marks with titles carry 5 and 6
      // rather than 1 and 2.
      annotation->number = number++;
      annotation->title = std::string(mark.title);
      photo_->addAnnotation(annotation);
    }
    // These must match the size paperPhoto draws; change them together.
    photo_->setImageHeight(600);
    photo_->setImageWidth(800);
    // The root has no final size yet in loadView, so the photo is fitted to it whenever the root
    // is laid out.
    root->setLayoutBlock([this](View& view) { photo_->setGeometry(view.rect()); });
  }
  AnnotateImageView* photo() const { return photo_; }

 private:
  AnnotateImageView* photo_ = nullptr;
};

// Turns the paper a quarter and finishes the movement at once, so the picture doesn't catch it
// halfway. It does nothing when the root, its top controller or the photo isn't what it expects.
void turnOnce(ViewController& root) {
  auto* navigation = dynamic_cast<NavigationController*>(&root);
  auto paper = navigation ? std::dynamic_pointer_cast<AnnotatedPaperScreen>(navigation->topViewController()) : nullptr;
  if (!paper || !paper->photo()) return;
  paper->photo()->rotateRight();
  // Has to follow rotateRight, as only animations that exist by then are found. The search takes
  // in nested children and subclasses such as QPropertyAnimation.
  for (auto* turn : paper->photo()->findChildren<QVariantAnimation*>()) turn->setCurrentTime(turn->duration());
}

// Makes one homework for the table. The id also picks the subject, odd for 数学 and even for 语文, and
// the date; results, note, voice and teacher are set only when it is reviewed.
std::shared_ptr<ZQHomework> listHomework(int64_t id, int32_t state, size_t photos, bool reviewed) {
  auto h = std::make_shared<ZQHomework>();
  h->setHomeworkId(id);
  h->setState(state);
  // A fixed time less one day of 86400 seconds per id, so the dates differ between homeworks but
  // not between runs: id 1 gives 1765684800.
  h->setCreateTime(1765771200 - id * 86400);
  auto subject = std::make_shared<ZQSubjectInfo>();
  subject->setSubjectId(1);
  subject->setName(id % 2 ? "数学" : "语文");
  h->setSubject(subject);
  std::vector<std::string> urls(photos, "");
  h->setPhotoList(std::make_shared<std::vector<std::string>>(urls));
  if (reviewed) {
    ZQHomework demo = demoHomework();
    h->setRightCount(demo.rightCount());
    h->setWrongCount(demo.wrongCount());
    h->setRightRatio(demo.rightRatio());
    h->setLevel(demo.level());
    h->setComment(demo.comment());
    h->setMemo(demo.memo());
    h->setAudioURL(demo.audioURL());
    h->setProgress("已批改2页");
    auto teacher = std::make_shared<ZQTeacherInfo>();
    teacher->setTeacherId(7);
    teacher->setName("张老师");
    h->setTeacher(teacher);
  }
  return h;
}

// Gives each layout manager one table section and leaves the rows, their cells and their heights
// to it. The section number is the index in managers_, so the order in which the constructor fills
// that list is the order on screen.
class ReviewListRowsScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  ReviewListRowsScreen() {
    setTitle("作业批改");
    // Must stay first: heightForHeader leaves out the gap above section 0 only.
    managers_.push_back(QKLHomeworkCheckingCellLayoutManager::serviceIntroductionLayoutManager());
    // Three homeworks in states 0, 2 and 4, the middle one reviewed, which makes four sections
    // with the introduction.
    for (auto homework : {listHomework(1, 0, 3, false), listHomework(2, 2, 4, true), listHomework(3, 4, 1, false)}) {
      auto manager = std::make_shared<QKLHomeworkCheckingCellLayoutManager>();
      manager->setHomework(homework);
      managers_.push_back(manager);
    }
  }
  void loadView() override {
    table_ = new TableView;
    // Every identifier a manager can return needs its cell registered here, since cellForRow gets
    // its cells only by dequeuing.
    table_->registerCell(QKLTopIntroductionCell::kIdentifier, [] { return new QKLTopIntroductionCell; });
    table_->registerCell(QKLHomeworkCheckingContentCell::kIdentifier, [] { return new QKLHomeworkCheckingContentCell; });
    table_->registerCell(QKLHomeworkCheckingAdditionCell::kIdentifier, [] { return new QKLHomeworkCheckingAdditionCell; });
    table_->registerCell(QKLHomeworkCheckingResultCell::kIdentifier, [] { return new QKLHomeworkCheckingResultCell; });
    table_->registerCell(QKLHomeworkCheckingHeaderCell::kIdentifier, [] { return new QKLHomeworkCheckingHeaderCell; });
    table_->registerCell(QKLHomeworkCheckingAudioCell::kIdentifier, [] { return new QKLHomeworkCheckingAudioCell(nullptr); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    setView(table_);
  }
  int numberOfSections(TableView&) override { return static_cast<int>(managers_.size()); }
  int numberOfRows(TableView& table, int section) override {
    auto& manager = managers_[static_cast<size_t>(section)];
    // The layout comes before rowCount, which depends on it. cellForRow and heightForRow don't lay
    // out themselves, so they rely on the table having asked for the section's row count first.
    manager->layoutWithContainer(&table);
    return static_cast<int>(manager->rowCount());
  }
  TableViewCell* cellForRow(TableView& table, const IndexPath& path) override {
    auto& manager = managers_[static_cast<size_t>(path.section)];
    TableViewCell* cell = table.dequeueReusableCell(manager->identifierForRow(path.row));
    // A null cell is passed on to the table unconfigured.
    if (cell) manager->configCell(cell, path.row, &table);
    return cell;
  }
  double heightForRow(TableView&, const IndexPath& path) override {
    return managers_[static_cast<size_t>(path.section)]->heightForRow(path.row);
  }
  double heightForHeader(TableView&, int section) override { return section == 0 ? 0 : 8; }

 private:
  TableView* table_ = nullptr;
  std::vector<std::shared_ptr<QKLHomeworkCheckingCellLayoutManager>> managers_;
};

QKL_TOUR_ENTRY("homework_review_list_rows", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<ReviewListRowsScreen>()), {}};
});
QKL_TOUR_ENTRY("homework_paper_marks", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<AnnotatedPaperScreen>()), {}};
});
QKL_TOUR_ENTRY("homework_paper_turned", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<AnnotatedPaperScreen>()), turnOnce};
});
QKL_TOUR_ENTRY("homework_review_rows", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<ReviewRowsScreen>()), {}};
});
QKL_TOUR_ENTRY("homework_service_head_trial", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<ServiceHeadScreen>(true)), {}};
});
QKL_TOUR_ENTRY("homework_service_head", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<ServiceHeadScreen>(false)), {}};
});
QKL_TOUR_ENTRY("homework_full_screen_text", [] {
  // Needs the shown screen, because the text is placed over the window, and a view's window is the
  // real one only once it has been put there.
  return TourScene{std::make_shared<NavigationController>(std::make_shared<ReviewRowsScreen>()), [](ViewController& root) {
                     FullScreenTextView* text = FullScreenTextView::showText(
                         "第5题：先算出每行有几棵树，再乘以行数。\n\n答案：6×8=48（棵）", root.view()->window());
                     // The picture shows the text once faded in.
                     if (text) {
                       for (auto* fade : text->findChildren<QPropertyAnimation*>()) fade->setCurrentTime(fade->duration());
                     }
                   }};
});

}  // namespace
}  // namespace qkl::tour::homework_tour
