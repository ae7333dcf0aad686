/*
 * Builds the table pages of a learning analysis, a tutor's information and a tutor's profile. Once
 * their view has loaded, the analysis and profile models send a request, copy the reply into their
 * fields and, on completion, turn those fields into a CellLayoutStorage. The information model
 * sends nothing and builds from the record it was given or decoded from a link. Callbacks kept in
 * the storage fill the header and the rows. Both requesting models cut off their pending requests
 * through ended_ when they are destroyed.
 */
#include "homework/screens/TutorPageModels.h"

#include <QPointer>
#include <chrono>

#include "common/DateFormatter.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/LayoutController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/ViewTips.h"
#include "foundation/Clock.h"
#include "foundation/ErrorReason.h"
#include "foundation/Utf16.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/QKLDetailInformationCell.h"
#include "homework/screens/QKLTeacherInfoCommentCell.h"
#include "homework/screens/TutorPageViews.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace qkl {
namespace {

// Shared by the two storyboards whose rows come from addInformationRow, so the identifier they
// register is the one those rows ask for.
std::pair<const std::string, LayoutController::CellFactory> informationCell() {
  return {QKLDetailInformationCell::kIdentifier, []() -> TableViewCell* { return new QKLDetailInformationCell; }};
}

// The row of one titled text.
void addInformationRow(CellLayoutStorage& storage, std::string title, std::string content) {
  storage.newLayoutManagerWithIdentifier(QKLDetailInformationCell::kIdentifier);
  // The callback owns its two strings, so the row does not depend on the model's fields staying as
  // they were. A cell of another class is left untouched.
  storage.layoutManager()->setConfigCell([title = std::move(title), content = std::move(content)](TableViewCell* cell, ViewController*) {
    auto* information = dynamic_cast<QKLDetailInformationCell*>(cell);
    if (!information) return;
    information->title()->setText(title);
    information->content()->setText(content);
  });
}

// Returns by value: an absent field becomes empty text, and callers need no check of their own.
std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

}  // namespace

void registerTutorPages(const HomeworkScreenServices& services) {
  LayoutController::registerStoryboard(QKLDetailLearningAnalyzeModel::kStoryboard, {informationCell()});
  LayoutController::registerStoryboard(QKLTeacherInformationModel::kStoryboard, {informationCell()});
  LayoutController::registerStoryboard(
      QKLZQTeacherProfileViewModel::kStoryboard,
      {LayoutController::cell<QKLTecherInfoCell>(QKLTecherInfoCell::kIdentifier),
       {QKLTeacherInfoCommentCell::kIdentifier, []() -> TableViewCell* { return new QKLTeacherInfoCommentCell; }}});
  // Only the two models that implement encodeWithCoder get a decoder here; the analysis page has a
  // storyboard but no class that a link could bring back.
  LayoutViewModel::registerLayoutClass(QKLTeacherInformationModel::kClassName, &QKLTeacherInformationModel::initWithCoder);
  // A copy for the decoder to keep, as it may run long after the `services` reference has ended.
  HomeworkServices models = services.models;
  LayoutViewModel::registerLayoutClass(QKLZQTeacherProfileViewModel::kClassName, [models](const ArchiveValue& coder) {
    return QKLZQTeacherProfileViewModel::initWithCoder(coder, models);
  });
}

// The model serves only to be encoded and its page is never loaded, so empty services are enough.
std::string teacherProfileLink(int64_t teacherId) {
  QKLZQTeacherProfileViewModel model{HomeworkServices{}};
  model.setType(0);
  model.setTeacherId(teacherId);
  return model.urlForScheme("qkl", QKLZQTeacherProfileViewModel::kStoryboard);
}

// ---------------------------------------------------------------------------------------------

QKLDetailLearningAnalyzeModel::QKLDetailLearningAnalyzeModel(HomeworkScreenServices services) : services_(std::move(services)) {
  // The value handler is empty because ignoreValues lets none through, and the error handler
  // because getLearningAnalysis has shown the error by then. The table is built on completion,
  // when the fields are filled.
  setViewDidLoad([this](ViewController* controller) {
    controller->setTitle("学情分析");
    requests_ += getLearningAnalysis().subscribe([](const bool&) {}, [](const Error&) {}, [this] { buildLayoutStorage(); });
  });
}

// Runs while the members still exist, so that a later reply cannot reach the lambdas that hold
// `this`.
QKLDetailLearningAnalyzeModel::~QKLDetailLearningAnalyzeModel() { ended_.sendNext(true); }

// The fields are taken in doNext, ahead of completion, which is what lets a subscriber build the
// layout from them. The final map only turns the reply type into the bool of the signature;
// ignoreValues then drops the value.
Signal<bool> QKLDetailLearningAnalyzeModel::getLearningAnalysis() {
  auto request = std::make_shared<ZQGetLearningAnalysisReq>();
  request->setAnalysisId(analysisId_);
  return services_.models.request<ZQGetLearningAnalysisRsp>(request)
      .takeUntil(ended_.signal())
      .doNext([this](const std::shared_ptr<ZQGetLearningAnalysisRsp>& reply) {
        title_ = text(reply->title());
        createTime_ = time(reply->createTime());
        teacher_ = reply->teacher();
        // Emptied first, so that a second load replaces the sections and does not append to them.
        infoList_.clear();
        if (reply->infoList()) {
          for (const auto& info : *reply->infoList()) {
            // Null entries are dropped here because buildLayoutStorage dereferences each section
            // unchecked.
            if (info) infoList_.push_back(info);
          }
        }
        // Reached only when a reply came, so a failed request does not mark the analysis as read.
        // The hub may be absent.
        if (services_.models.hub) services_.models.hub->learningAnalysisRedDot().sendNext(analysisId_);
      })
      .doError([](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); })
      .map([](const std::shared_ptr<ZQGetLearningAnalysisRsp>&) { return true; })
      .ignoreValues();
}

// The formatter is made once, on the first call, and reused. In a UTC+8 zone 0 gives "1970-01-01
// 08:00".
std::string QKLDetailLearningAnalyzeModel::time(int64_t secondsSince1970) {
  static const DateFormatter formatter("yyyy-MM-dd HH:mm", "", "");
  return formatter.stringFromDate(Clock::TimePoint(std::chrono::seconds(secondsSince1970)));
}

void QKLDetailLearningAnalyzeModel::buildLayoutStorage() {
  auto storage = std::make_shared<CellLayoutStorage>();
  CellLayoutTableHeader header;
  header.height = 80;
  // Reads title_, teacher_ and createTime_ from the model when it runs, not copies made when the
  // storage was built, so it relies on the model being alive.
  header.configHeader = [this](QWidget* host, ViewController*) {
    auto* view = QKLDetailGradeAnalyzeView::in(host);
    if (!view) return;
    view->title()->setText(title_);
    const std::string name = teacher_ ? text(teacher_->name()) : std::string();
    view->name()->setText(name);
    // The header view is reused from one call to the next, so the old link goes before the new one
    // is added.
    view->name()->clearLinks();
    // The link covers the whole name, measured in UTF-16 units: "王老师" gives 3, though it takes 9
    // bytes in UTF-8. The handler below ignores the link's address.
    view->name()->addLink(std::string("qkl://showteacherinfo"), 0, static_cast<int>(utf16Length(name)));
    // Turns null when the view is destroyed, which the tap handler checks before it looks for the
    // controller.
    QPointer<QKLDetailGradeAnalyzeView> live = view;
    view->name()->setLinkTapHandler([this, live](const std::string&) {
      // Pushed on the stack of the screen that holds the label.
      if (live) openTeacherPage(ViewController::controllerOfView(live));
    });
    view->college()->setText(teacher_ ? text(teacher_->schoolName()) : std::string());
    view->time()->setText(createTime_);
    qkl_setImageWithURL(*view->avatarImage(), teacher_ ? text(teacher_->avatarURL()) : std::string(),
                        Image::named("avatar_default"));
    view->setGoToBlock([this] { openTeacherLink(); });
  };
  storage->setTableHeader(header);
  storage->newSectionWithTitle(std::nullopt, 0, 0);
  for (const auto& info : infoList_) addInformationRow(*storage, text(info->title()), text(info->content()));
  setStorage(storage);
}

// Shares the tutor's record with the new page without another request. Without a controller, a
// navigation stack or a page, the tap does nothing.
void QKLDetailLearningAnalyzeModel::openTeacherPage(ViewController* from) const {
  auto model = std::make_shared<QKLTeacherInformationModel>();
  model->setTeacher(teacher_);
  auto page = LayoutController::instantiateWithStoryboardName(QKLTeacherInformationModel::kStoryboard, model);
  NavigationController* navigation = from ? from->navigationController() : nullptr;
  if (page && navigation) navigation->pushViewController(page, true);
}

// The model can live on the stack, since only the link made from it leaves this method. Without an
// openURL callback nothing happens.
void QKLDetailLearningAnalyzeModel::openTeacherLink() const {
  QKLTeacherInformationModel model;
  model.setTeacher(teacher_);
  if (services_.openURL) services_.openURL(model.urlForScheme("qkl", QKLTeacherInformationModel::kStoryboard));
}

// ---------------------------------------------------------------------------------------------

std::string QKLTeacherInformationModel::genderText(int32_t gender) {
  switch (gender) {
    case 0:
      return "未知";
    case 1:
      return "男";
    case 2:
      return "女";
    default:
      return "";
  }
}

void QKLTeacherInformationModel::buildLayoutStorage() {
  auto storage = std::make_shared<CellLayoutStorage>();
  // No record reads as gender 0 and teaching age 0.
  const std::shared_ptr<ZQTeacherInfo> teacher = teacher_ ? teacher_ : std::make_shared<ZQTeacherInfo>();
  CellLayoutTableHeader header;
  header.height = 200;
  // Captures the record and not `this`, so the header keeps its tutor even if setTeacher is called
  // later. The record is never null here, because an empty one stands in.
  header.configHeader = [teacher](QWidget* host, ViewController*) {
    auto* view = QKLTeacherInformationView::in(host);
    if (!view) return;
    view->name()->setText(text(teacher->name()));
    view->gender()->setText(genderText(teacher->gender()));
    view->educationAge()->setText(std::to_string(teacher->teachingAge()) + "年教龄");
    view->college()->setText(text(teacher->schoolName()));
    const std::string url = text(teacher->avatarURL());
    // Falls back to the full address when no thumbnail address can be made from it.
    const std::string thumbnail = thumbnailUrlWithOriginUrl(*view->avatar(), url).value_or(url);
    qkl_setImageWithURL(*view->avatar(), thumbnail, Image::named("avatar_default"));
  };
  storage->setTableHeader(header);
  storage->newSectionWithTitle(std::nullopt, 0, 0);
  addInformationRow(*storage, "从业经历", text(teacher->introduction()));
  setStorage(storage);
}

void QKLTeacherInformationModel::encodeWithCoder(ArchiveValue& coder) const {
  coder.setField("teacher", archiveEncode(teacher_));
}

// A missing "teacher" field still gives a model, with no tutor, and its page shows the empty
// record. A field that is there but does not decode gives nullptr.
std::shared_ptr<LayoutViewModel> QKLTeacherInformationModel::initWithCoder(const ArchiveValue& coder) {
  auto model = std::make_shared<QKLTeacherInformationModel>();
  if (const ArchiveValue* teacher = coder.field("teacher")) {
    auto decoded = archiveDecode<std::shared_ptr<ZQTeacherInfo>>(*teacher);
    if (!decoded) return nullptr;
    model->teacher_ = *decoded;
  }
  return model;
}

// ---------------------------------------------------------------------------------------------

QKLZQTeacherProfileViewModel::QKLZQTeacherProfileViewModel(HomeworkServices services) : services_(std::move(services)) {
  setup();
}

QKLZQTeacherProfileViewModel::~QKLZQTeacherProfileViewModel() { ended_.sendNext(true); }

void QKLZQTeacherProfileViewModel::setup() {
  setViewDidLoad([this](ViewController* controller) {
    controller->setTitle("辅导老师资料");
    // The reply may come after the view has gone; this pointer is null by then, and the callbacks
    // leave the tips alone.
    QPointer<QWidget> host = controller->view();
    showTipLoading(host);
    // Either ending takes the loading tip down first. Failure then puts up its own tip, while
    // completion builds the table.
    requests_ += getTeacherInfo().subscribe(
        [](const bool&) {},
        [host](const Error&) {
          if (!host) return;
          dismissOverylayTip(host);
          showTip(host, QStringLiteral("加载失败了..."), std::nullopt);
        },
        [this, host] {
          if (host) dismissOverylayTip(host);
          buildLayoutStorage();
        });
  });
}

// A bad id is returned as an error signal, not handled apart, so setup's error handler swaps the
// loading tip for the failure tip as for a failed request. The smallest id sent is 1.
Signal<bool> QKLZQTeacherProfileViewModel::getTeacherInfo() {
  // Only a crafted link carries no tutor: nothing is asked for.
  if (teacherId_ < 1) return Signal<bool>::error(badReplyError());
  auto request = std::make_shared<ZQGetTeacherInfoReq>();
  request->setTeacherId(teacherId_);
  request->setType(type_);
  return services_.request<ZQGetTeacherInfoRsp>(request)
      .takeUntil(ended_.signal())
      .doNext([this](const std::shared_ptr<ZQGetTeacherInfoRsp>& reply) {
        teacher_ = reply->teacher();
        comments_.clear();
        if (reply->commentList()) {
          for (const auto& comment : *reply->commentList()) {
            // Null comments are skipped, since the rows use theirs unchecked.
            if (comment) comments_.push_back(comment);
          }
        }
      })
      .map([](const std::shared_ptr<ZQGetTeacherInfoRsp>&) { return true; })
      .ignoreValues();
}

void QKLZQTeacherProfileViewModel::buildLayoutStorage() {
  // Without a tutor no storage is set; past this point the callbacks can use the record unchecked.
  if (!teacher_) return;
  auto storage = std::make_shared<CellLayoutStorage>();
  const std::shared_ptr<ZQTeacherInfo> teacher = teacher_;
  CellLayoutTableHeader header;
  header.height = 200;
  header.configHeader = [teacher](QWidget* host, ViewController*) {
    auto* view = QKLTeacherProfileHeaderView::in(host);
    if (!view) return;
    qkl_setImageWithURL(*view->avatar(), text(teacher->avatarURL()), Image::named("avatar_default"));
    view->name()->setText(text(teacher->name()));
    view->school()->setText(text(teacher->schoolName()));
    view->age()->setText(std::to_string(teacher->teachingAge()) + "年教龄");
    view->gender()->setText(QKLTeacherInformationModel::genderText(teacher->gender()));
  };
  storage->setTableHeader(header);
  storage->newSectionWithTitle(std::nullopt, 0, 0);
  // The row of figures comes before the comments, so 3 comments make 4 rows in the one section.
  storage->newLayoutManagerWithIdentifier(QKLTecherInfoCell::kIdentifier);
  storage->layoutManager()->setConfigCell([teacher](TableViewCell* cell, ViewController*) {
    auto* info = dynamic_cast<QKLTecherInfoCell*>(cell);
    if (!info) return;
    info->course()->setText(text(teacher->teachMajor()));
    info->creditPoint()->setText(std::to_string(teacher->creditPoint()));
    info->answerCount()->setText(std::to_string(teacher->questionCount()));
    info->reviewCount()->setText(std::to_string(teacher->checkCount()));
  });
  for (const auto& comment : comments_) {
    storage->newLayoutManagerWithIdentifier(QKLTeacherInfoCommentCell::kIdentifier);
    // Each row holds its own comment, so clearing comments_ on a later load does not affect rows
    // already built.
    storage->layoutManager()->setConfigCell([comment](TableViewCell* cell, ViewController*) {
      auto* row = dynamic_cast<QKLTeacherInfoCommentCell*>(cell);
      if (!row) return;
      const auto& creator = comment->creator();
      // A comment may have no creator: name and mark are then blank and the avatar gets an empty
      // address, with the default picture as placeholder.
      row->name()->setText(creator ? text(creator->name()) : std::string());
      row->mark()->setText(creator ? text(creator->remark()) : std::string());
      row->comment()->setText(text(comment->content()));
      qkl_setImageWithURL(*row->avatar(), creator ? text(creator->avatarURL()) : std::string(), Image::named("avatar_default"));
      row->date()->setText("发布时间：" +
                           qklLongDateString(Clock::TimePoint(std::chrono::seconds(comment->createTime()))));
    });
  }
  setStorage(storage);
}

// type_ is not written, so a model read back has type 0, the same value teacherProfileLink sets.
void QKLZQTeacherProfileViewModel::encodeWithCoder(ArchiveValue& coder) const {
  coder.setField("teacherId", ArchiveValue::integer(teacherId_));
}

// A missing or non-integer id gives nullptr. The range is not checked here: an id of 0 gives a
// model, and getTeacherInfo refuses it when the page loads.
std::shared_ptr<LayoutViewModel> QKLZQTeacherProfileViewModel::initWithCoder(const ArchiveValue& coder, HomeworkServices services) {
  const ArchiveValue* id = coder.field("teacherId");
  if (!id || id->kind() != ArchiveValue::Kind::kInteger) return nullptr;
  auto model = std::make_shared<QKLZQTeacherProfileViewModel>(std::move(services));
  model->teacherId_ = id->asInteger();
  return model;
}

}  // namespace qkl
