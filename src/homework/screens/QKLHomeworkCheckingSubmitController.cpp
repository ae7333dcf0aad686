/*
 * Collects photo files, a note and a subject, sends them through the view model and then
 * rearranges the navigation stack. Photos and the chosen subject are kept here as assets_ and
 * selectedSubjectId_; each path that changes them ends in updateSubmitButton, which derives the
 * bar button from them and from submitting_. The subject list is fetched in viewDidLoad, and a
 * subject given by a link waits for its arrival. Callbacks that may run late hold a weak pointer
 * to alive_ and test it before they touch the screen.
 */
#include "homework/screens/QKLHomeworkCheckingSubmitController.h"

#include <QImage>
#include <QTimer>

#include "common/PhotoPicker.h"
#include "common/screens/BarTextButton.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/PhotoLimitAlert.h"
#include "common/screens/PickedPhoto.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/AlertController.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace qkl {

namespace {

constexpr int kMargin = 10;
constexpr int kNoteHeight = 80;
constexpr int kRowHeight = 44;

}  // namespace

std::shared_ptr<QKLHomeworkCheckingSubmitController> QKLHomeworkCheckingSubmitController::instantiate(
    HomeworkScreenServices services, std::shared_ptr<PhotoPicker> photos) {
  // The constructor is private, which make_shared cannot reach, hence the plain new.
  return std::shared_ptr<QKLHomeworkCheckingSubmitController>(
      new QKLHomeworkCheckingSubmitController(std::move(services), std::move(photos)));
}

QKLHomeworkCheckingSubmitController::QKLHomeworkCheckingSubmitController(HomeworkScreenServices services,
                                                                         std::shared_ptr<PhotoPicker> photos)
    : services_(std::move(services)), photos_(std::move(photos)) {
  setTitle("提交作业");
  setHidesBottomBarWhenPushed(true);
}

// Both widgets hold this screen as their delegate and may outlive this part of the object, since
// the base class is destroyed after it. The pointers are null if the view was never loaded or the
// widgets are already gone.
QKLHomeworkCheckingSubmitController::~QKLHomeworkCheckingSubmitController() {
  if (textView_) textView_->setDelegate(nullptr);
  if (addImageView_) addImageView_->setDelegate(nullptr);
}

// Stores the id without applying it: the name to show comes from the subject list, so
// applyLinkedSubject picks the id up when the list is delivered. A value that is not an int64_t is
// ignored.
void QKLHomeworkCheckingSubmitController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "selectedSubjectId" && std::holds_alternative<int64_t>(value)) linkedSubjectId_ = std::get<int64_t>(value);
}

void QKLHomeworkCheckingSubmitController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  auto* card = new View(root_);
  card->setBackgroundColor(Qt::white);
  textView_ = new GrowingTextView(card);
  textView_->setAccessibleName(QStringLiteral("留言"));
  textView_->setMinHeight(kNoteHeight);
  addImageView_ = new AddImageView(card);
  addImageView_->setMaxSize(QKLHomeworkCheckingSubmitModel::kMaxPhotos);
  tipLabel_ = new Label(std::string(kTip), card);
  tipLabel_->setTextFont(systemFont(12));
  tipLabel_->setTextColor(colorWithRGB(0x999999));
  tipLabel_->setNumberOfLines(0);
  subjectRow_ = new Button(root_);
  subjectRow_->setBackgroundColor(Qt::white);
  subjectRow_->setAccessibleName(QStringLiteral("选择科目"));
  subjectRow_->setTapAction([this] { chooseSubject(); });
  auto* subjectTitle = new Label(std::string("科目"), subjectRow_);
  subjectTitle->setTextFont(systemFont(15));
  // The labels cover parts of the row, so they let mouse events through; otherwise a tap on the
  // text would not reach subjectRow_.
  subjectTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  nameLabel_ = new Label(std::string("请选择科目"), subjectRow_);
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(colorWithRGB(0x666666));
  nameLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Stacks the parts from the top with y as the running position. The note takes 10 to 90 and the
  // photo strip starts at 100; with a strip of 80 the tip starts at 190, and a tip of 50 ends the
  // card at 250 and puts the subject row at 260.
  root_->setLayoutBlock([this, card, subjectTitle](View& view) {
    const int w = view.width();
    int y = kMargin;
    textView_->setGeometry(kMargin, y, w - 2 * kMargin, kNoteHeight);
    y += kNoteHeight + kMargin;
    // The strip's own height is read back and kept, so a strip that has grown pushes the tip and
    // the subject row down. A strip without a height counts as 80.
    const int strip = addImageView_->height() > 0 ? addImageView_->height() : 80;
    addImageView_->setGeometry(kMargin, y, w - 2 * kMargin, strip);
    y += strip + kMargin;
    // The cast drops the fraction of the measured height and the added 2 makes up for it: 43.6
    // becomes 45, so the last line is not cut.
    const int tip = static_cast<int>(tipLabel_->sizeThatFits(QSizeF(w - 2 * kMargin, 100000)).height()) + 2;
    tipLabel_->setGeometry(kMargin, y, w - 2 * kMargin, tip);
    y += tip + kMargin;
    card->setGeometry(0, 0, w, y);
    subjectRow_->setGeometry(0, y + kMargin, w, kRowHeight);
    subjectTitle->setGeometry(15, 0, 80, kRowHeight);
    nameLabel_->setGeometry(100, 0, w - 115, kRowHeight);
  });
  setView(root_);
}

void QKLHomeworkCheckingSubmitController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLHomeworkCheckingSubmitModel>(services_.models);
  dataPickerView_ = std::make_unique<QKLDataPickerView>(160);
  textView_->setPlaceholder("您可以在此给老师留言，最多24字");
  textView_->setDelegate(this);
  addImageView_->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  subscriptions_ += viewModel_->fetchSubjectList().subscribe(
      [this, alive](const QKLHomeworkCheckingSubmitModel::Subjects&) {
        if (!alive.expired()) applyLinkedSubject();
      },
      [](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); },
      [] {});
  updateSubmitButton();
}

void QKLHomeworkCheckingSubmitController::viewDidAppear(bool) { viewModel_->setActive(true); }

// Runs when the subject list is delivered. A subject already chosen wins over the linked one, and
// an id without a name in the list leaves the row unchanged.
void QKLHomeworkCheckingSubmitController::applyLinkedSubject() {
  // A link's subject counts only when the service reviews it.
  if (linkedSubjectId_ <= 0 || selectedSubjectId_ > 0) return;
  if (auto name = viewModel_->getSubjectNameById(linkedSubjectId_)) {
    selectedSubjectId_ = linkedSubjectId_;
    nameLabel_->setText(*name);
    updateSubmitButton();
  }
}

void QKLHomeworkCheckingSubmitController::updateSubmitButton() {
  const bool enabled = !assets_.empty() && selectedSubjectId_ > 0 && !submitting_;
  // Skips rebuilding the bar items when the state is unchanged. The test for an empty bar lets the
  // first call through, as submitEnabled_ starts false and would otherwise equal the first result,
  // leaving no button at all.
  if (enabled == submitEnabled_ && !navigationItem()->rightBarButtonItems().empty()) return;
  submitEnabled_ = enabled;
  auto items = barTextButtonItems("提交", 16, [this] { submit(); });
  if (!items.empty()) items.back()->enabled = enabled;
  navigationItem()->setRightBarButtonItems(std::move(items));
}

void QKLHomeworkCheckingSubmitController::addImageViewSelected() {
  if (textView_) textView_->resignFirstResponder();
  // A desktop has no camera: the photo files are the one source.
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  std::weak_ptr<bool> alive = alive_;
  sheet->addAction({"相册", AlertActionStyle::kDefault, [this, alive] {
                      if (alive.expired()) return;
                      // The free places are counted at the tap on the sheet's action, not when the
                      // sheet opens. With a limit of 4 and 3 photos held, room is 1; at 0 the
                      // alert appears instead of the picker.
                      const int64_t room = QKLHomeworkCheckingSubmitModel::kMaxPhotos - static_cast<int64_t>(assets_.size());
                      ViewController* presenter =
                          navigationController() ? static_cast<ViewController*>(navigationController()) : this;
                      if (room <= 0) {
                        showPhotoLimitAlert(presenter, QKLHomeworkCheckingSubmitModel::kMaxPhotos);
                        return;
                      }
                      std::shared_ptr<PhotoPicker> picker = photos_;
                      if (!picker) picker = std::make_shared<FileDialogPhotoPicker>(view());
                      picker->pickPhotos(room, [this, alive, room](std::vector<std::filesystem::path> picked) {
                        // Cancelling changes nothing.
                        if (alive.expired()) return;
                        // The photos that fit are added first and the alert follows, so picking
                        // too many still keeps some. The presenter is looked up again because the
                        // navigation may have changed while the picker was open.
                        const bool tooMany = keepFirstPhotos(picked, room);
                        addPhotos(picked);
                        if (tooMany) {
                          showPhotoLimitAlert(
                              navigationController() ? static_cast<ViewController*>(navigationController()) : this,
                              QKLHomeworkCheckingSubmitModel::kMaxPhotos);
                        }
                      });
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
  ViewController* presenter = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
  presenter->presentViewController(sheet, true);
}

// The limit is tested before each photo, so it holds for direct callers as well as for the picker.
// A path already in the list is skipped and takes no place.
void QKLHomeworkCheckingSubmitController::addPhotos(const std::vector<std::filesystem::path>& photos) {
  for (const auto& photo : photos) {
    if (static_cast<int64_t>(assets_.size()) >= QKLHomeworkCheckingSubmitModel::kMaxPhotos) break;
    if (std::find(assets_.begin(), assets_.end(), photo) == assets_.end()) assets_.push_back(photo);
  }
  refillStrip();
}

void QKLHomeworkCheckingSubmitController::refillStrip() {
  std::vector<Image> thumbnails;
  for (const auto& asset : assets_) {
    const QImage image = readPickedPhoto(asset);
    // An unreadable photo gets an empty image rather than being left out: thumbnails and assets_
    // must keep the same indexes, because the strip reports a deletion by index. Scaling fills the
    // square and keeps the proportions, so 400 by 200 becomes 320 by 160.
    thumbnails.push_back(image.isNull() ? Image() : Image::fromImage(image.scaled(160, 160, Qt::KeepAspectRatioByExpanding)));
  }
  if (addImageView_) {
    addImageView_->clearImateItems();
    addImageView_->addImageArray(thumbnails);
  }
  updateSubmitButton();
}

// The index refers to assets_ as last shown by refillStrip. One out of range is ignored, and after
// the erase the strip is rebuilt so that its indexes match again.
void QKLHomeworkCheckingSubmitController::addImageView(AddImageView&, int64_t deletedForIndex) {
  if (deletedForIndex < 0 || deletedForIndex >= static_cast<int64_t>(assets_.size())) return;
  assets_.erase(assets_.begin() + deletedForIndex);
  refillStrip();
}

void QKLHomeworkCheckingSubmitController::addImageViewBoundsChanged(AddImageView&, QRectF) {
  if (root_) root_->setNeedsLayout();
}

// Builds the text as it would be after the edit and lets the model judge that, so replacing
// characters counts by the result and not by the typed length. Replacing 1 character at position 1
// of "ab" by "c" tests "ac". The flag tells the model that the edit is a pure deletion.
bool QKLHomeworkCheckingSubmitController::shouldChangeText(GrowingTextView& view, int location, int length,
                                                           const QString& replacement) {
  QString text = QString::fromStdString(view.text());
  if (location < 0 || location + length > text.size()) return false;
  text.replace(location, length, replacement);
  return QKLHomeworkCheckingSubmitModel::noteFits(text.toStdString(), replacement.isEmpty());
}

void QKLHomeworkCheckingSubmitController::chooseSubject() {
  if (textView_) textView_->resignFirstResponder();
  // Source and selection are set at each opening, since the list may have arrived or the subject
  // changed since the last one.
  dataPickerView_->setDataSource(viewModel_->getSubjectsPikcerViewDataSource());
  dataPickerView_->setSelecedContent(viewModel_->getSubjectNameById(selectedSubjectId_));
  std::weak_ptr<bool> alive = alive_;
  dataPickerView_->setTouchedDoneButton([this, alive] {
    if (alive.expired()) return;
    if (const auto& chosen = dataPickerView_->selecedContent()) selectSubjectNamed(*chosen);
  });
  dataPickerView_->show();
}

// The picker hands back a name, which is turned into an id here. A name without a positive id
// leaves the earlier choice in place.
void QKLHomeworkCheckingSubmitController::selectSubjectNamed(const std::string& name) {
  const int64_t id = viewModel_->getSubjectIdByName(name);
  if (id <= 0) return;
  selectedSubjectId_ = id;
  nameLabel_->setText(name);
  updateSubmitButton();
}

void QKLHomeworkCheckingSubmitController::submit() {
  if (submitting_) return;
  ProgressOverlay::showLoading();
  if (selectedSubjectId_ == 0) {
    ProgressOverlay::showTip(QStringLiteral("请先选择科目！"));
    return;
  }
  // The bar button is disabled without photos, but this method is public and can be called
  // directly; the loading overlay shown above has to be taken down again.
  if (assets_.empty()) {
    ProgressOverlay::hide();
    return;
  }
  // Set before subscribing, so that a failure delivered at once can reset it without being
  // overwritten. It blocks a second submission; failure clears it, while success leaves it set
  // until the screen closes.
  submitting_ = true;
  updateSubmitButton();
  std::weak_ptr<bool> alive = alive_;
  submission_ += viewModel_->submitHomeworkWithAssets(assets_, textView_ ? textView_->text() : std::string(), selectedSubjectId_)
                     .subscribe([this, alive](const auto&) {
                                  if (!alive.expired()) submitted();
                                },
                                [this, alive](const Error& error) {
                                  ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
                                  if (alive.expired()) return;
                                  submitting_ = false;
                                  updateSubmitButton();
                                },
                                [] {});
}

void QKLHomeworkCheckingSubmitController::submitted() {
  ProgressOverlay::showWithImage("hud_success", QStringLiteral("提交成功！"));
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  // The review list takes the place of the analyses below, so going back lands on it.
  auto stack = navigation->viewControllers();
  // The stack is a copy, changed and then set as a whole. Home, analyses, submission becomes home,
  // review list, submission, so the later pop uncovers the list. The first match alone is
  // replaced, and it stays if no list screen can be made.
  for (auto& screen : stack) {
    if (dynamic_cast<QKLLearningAnalysisController*>(screen.get())) {
      if (auto list = services_.instantiate("QKLHomeworkCheckingListController")) {
        list->setHidesBottomBarWhenPushed(true);
        screen = list;
      }
      break;
    }
  }
  navigation->setViewControllers(stack, false);
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(1000, [this, alive] {
    if (alive.expired()) return;
    NavigationController* nav = navigationController();
    // During the second's delay the user may have gone back or another screen may have been
    // pushed. Popping is right just while this screen is still on top; otherwise it would close a
    // different one.
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
  });
}

}  // namespace qkl
