/*
 * Runs the form that publishes a new activity or edits an existing one, together with its cover
 * area and the filter that turns day fields into buttons for the date wheel. A stored activity
 * with a non-zero id selects editing, and that choice steers how the form is filled, sent and
 * left. User input ends up in startDate_, endDate_, the view model's receivers and the cover
 * state. submit() gathers these through buildInfo() and sends them, while backAction() compares
 * them with the starting state to decide whether to ask first. loadView() has to run before
 * viewDidLoad(), which fills and connects the views built there.
 */
#include "activity/screens/QKLActivityEditController.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>

#include <QImageReader>

#include <algorithm>

#include "activity/screens/QKLInviteController.h"
#include "common/PhotoPicker.h"
#include "common/screens/CropViewController.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/QNSystemLimitsHelper.h"
#include "common/screens/QKLDatePickerView.h"
#include "platform/DevicePermissions.h"
#include "platform/LinuxDevicePermissions.h"
#include "common/screens/RgbImages.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "platform/JpegScaler.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace qkl {
namespace {

// School staff address the classes of the school's receiver list.
constexpr int32_t kStaffRole = 3;

// Opens the date wheel for a day field: a tap, or Return, Enter or Space while it has focus.
class DayFieldOpener : public QObject {
 public:
  // The filter is a child of the field and is deleted with it, so callers create it with a bare
  // new and keep no pointer.
  DayFieldOpener(QLineEdit* field, std::function<void()> open) : QObject(field), open_(std::move(open)) {
    field->installEventFilter(this);
  }

 protected:
  // Returning true keeps the event from the field. Other events return false and go on, so Tab,
  // for example, can still move the focus.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      open_();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        open_();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> open_;
};

constexpr int kRow = 48;
constexpr int kFormMargin = 15;
// Seconds from midnight to 23:59:59, 24 * 3600 - 1. buildInfo() adds it so that the end day counts
// in full.
constexpr int64_t kLastSecond = 86399;

// The label spans x 15 to 95, which leaves a gap of 5 before the fields at x 100.
Label* caption(QWidget* parent, const char* text, int y) {
  auto* label = new Label(parent);
  label->setTextFont(systemFont(15));
  label->setTextColor(colorWithRGB(0x333333));
  label->setText(std::string(text));
  label->setGeometry(kFormMargin, y, 80, kRow);
  return label;
}

// The field is 32 high and starts 8 below the row's top, so it sits centred in the 48 of the row.
// Its right edge, 100 + 260 = 360, keeps the form margin of 15 at width 375.
TextField* field(QWidget* parent, const std::string& placeholder, const char* name, int y) {
  auto* made = new TextField(parent);
  made->setPlaceholder(placeholder);
  made->setAccessibleName(QString::fromUtf8(name));
  made->setFont(systemFont(15));
  made->setFrame(false);
  made->setGeometry(100, y + 8, 260, kRow - 16);
  return made;
}

}  // namespace

QKLInviteFooterView::QKLInviteFooterView(QWidget* parent) : View(parent) {
  setBackgroundColor(colorWithRGB(0xF2F2F2));
  // Created before the delete button, because later siblings are drawn on top and that button lies
  // over the picture.
  coverImage_ = new ImageView(this);
  coverImage_->setContentMode(ContentMode::kScaleAspectFill);
  iconAddBtn_ = new Button(this);
  iconAddBtn_->setTitle("+ 添加封面");
  iconAddBtn_->setTitleFont(systemFont(15));
  iconAddBtn_->setTitleColor(colorWithRGB(0x39B54A));
  iconAddBtn_->setBorder(1, colorWithRGB(0xCCCCCC));
  iconAddBtn_->setAccessibleName("添加封面");
  deleteButton_ = new Button(this);
  deleteButton_->setTitle("删除");
  deleteButton_->setTitleFont(systemFont(13));
  deleteButton_->setTitleColor(Qt::white);
  deleteButton_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.5f));
  deleteButton_->setAccessibleName("删除封面");
  tips_ = new Label(this);
  tips_->setTextFont(systemFont(12));
  tips_->setTextColor(colorWithRGB(0x999999));
  tips_->setText(std::string("添加一张封面图片，让活动更吸引人（选填）"));
  showCover(false);
}

// A running load is cancelled first; otherwise a late download could replace the picture set here.
// A null image clears the view and brings back the add button.
void QKLInviteFooterView::setCover(const QImage& image) {
  coverImage_->cancelImageLoad();
  coverImage_->setImage(image.isNull() ? Image() : Image::fromImage(image));
  showCover(!image.isNull());
}

// The cover counts as present from this call on, before the picture has arrived, so submitting
// during the load still keeps the stored address.
void QKLInviteFooterView::setCoverURL(const std::string& url) {
  coverImage_->setImageURL(url);
  showCover(true);
}

bool QKLInviteFooterView::isLoading() const { return coverImage_->isLoading(); }

// The one place that changes hasCover_, so the flag and the visibility of the four views stay in
// step.
void QKLInviteFooterView::showCover(bool shown) {
  hasCover_ = shown;
  coverImage_->setVisible(shown);
  deleteButton_->setVisible(shown);
  iconAddBtn_->setVisible(!shown);
  tips_->setVisible(!shown);
}

// At width 375 the cover is int(138.9) = 138 high and spans y 15 to 153. The add button spans 15
// to 123 and the tip 128 to 148, both inside the cover's area.
void QKLInviteFooterView::layoutSubviews() {
  const int w = width();
  const int coverH = static_cast<int>(w / 2.7);
  coverImage_->setGeometry(0, 15, w, coverH);
  deleteButton_->setGeometry(w - 60, 20, 50, 26);
  iconAddBtn_->setGeometry(kFormMargin, 15, w - 2 * kFormMargin, coverH - 30);
  tips_->setGeometry(kFormMargin, coverH - 10, w - 2 * kFormMargin, 20);
}

QKLActivityEditController::~QKLActivityEditController() {
  *alive_ = false;
  dropDatePicker();
}

// The pointer is null if the sheet's host has already deleted the wheel, and then nothing is left
// to do. A wheel that still has a parent is dismissed before it is deleted, and deletion resets
// the QPointer, so a second call does no harm.
void QKLActivityEditController::dropDatePicker() {
  if (!datePicker_) return;
  if (datePicker_->parent()) datePicker_->dismiss();
  delete datePicker_.data();
}

// An activity whose id is 0 counts as new, even though amusement_ is set.
bool QKLActivityEditController::isEditing() const { return amusement_ && amusement_->actId() != 0; }

// The layout is laid out for a width of 375. Four rows of 48 plus 140 for the text make the form
// 332 high, and the footer starts there with a height of int(168.9) = 168.
void QKLActivityEditController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(colorWithRGB(0xF2F2F2));
  auto* form = new View(root);
  form->setBackgroundColor(Qt::white);
  form->setGeometry(0, 0, 375, 4 * kRow + 140);
  caption(form, "主题", 0);
  theme_ = field(form, "请输入活动主题", "主题", 0);
  caption(form, "开始日期", kRow);
  startTime_ = field(form, "请选择开始日期", "开始日期", kRow);
  caption(form, "结束日期", 2 * kRow);
  endTime_ = field(form, "不限", "结束日期", 2 * kRow);
  endTime_->setGeometry(100, 2 * kRow + 8, 200, kRow - 16);
  clearButton_ = new Button(form);
  clearButton_->setTitle("清除");
  clearButton_->setTitleFont(systemFont(13));
  clearButton_->setTitleColor(colorWithRGB(0x999999));
  clearButton_->setAccessibleName("清除结束日期");
  clearButton_->setGeometry(305, 2 * kRow + 8, 55, kRow - 16);
  caption(form, "参与班级", 3 * kRow);
  rangeRow_ = new Button(form);
  rangeRow_->setAccessibleName("参与班级");
  rangeRow_->setGeometry(100, 3 * kRow, 275, kRow);
  range_ = new Label(rangeRow_);
  range_->setTextFont(systemFont(15));
  range_->setGeometry(0, 0, 240, kRow);
  // The label covers most of the row button, so it must let clicks through for the row's tap
  // action to fire.
  range_->setAttribute(Qt::WA_TransparentForMouseEvents);
  rightIconBtn_ = new Label(rangeRow_);
  rightIconBtn_->setText(std::string("›"));
  rightIconBtn_->setTextFont(systemFont(20));
  rightIconBtn_->setTextColor(colorWithRGB(0xCCCCCC));
  rightIconBtn_->setGeometry(245, 0, 20, kRow);
  // The arrow is also a state: chooseClasses() refuses to open while it is hidden. It stays hidden
  // until the receiver list has loaded with at least one entry.
  rightIconBtn_->hide();
  textView_ = new TextView(form);
  textView_->setPlaceholder("请输入活动详情...");
  textView_->setAccessibleName("活动详情");
  textView_->setFont(systemFont(15));
  textView_->setGeometry(kFormMargin - 4, 4 * kRow + 4, 375 - 2 * kFormMargin + 8, 130);
  footer_ = new QKLInviteFooterView(root);
  footer_->setGeometry(0, form->height(), 375, static_cast<int>(QKLInviteFooterView::heightWithWidth(375)));
  setView(root);
}

void QKLActivityEditController::viewDidLoad() {
  // Must exist before layoutCells(), which reads the receiver summary from it through
  // updateRange().
  viewModel_ = std::make_shared<QKLActivityEditModel>(services_.model);
  setTitle(isEditing() ? "编辑活动" : "发活动");
  if (isEditing()) viewModel_->setSelectedReciverWithAmusement(amusement_);
  // The callbacks below capture a raw this. The weak pointer expires when alive_ is destroyed with
  // the controller, so a callback arriving later returns before it touches a member.
  std::weak_ptr<bool> alive = alive_;
  layoutCells();

  auto submit = BarButtonItem::withTitle(isEditing() ? "完成" : "发布", [this, alive] {
    if (!alive.expired()) this->submit();
  });
  navigationItem()->setRightBarButtonItem(submit);
  navigationItem()->setLeftBarButtonItem(BarButtonItem::withTitle("返回", [this, alive] {
    if (!alive.expired()) backAction();
  }));
  // With the standard back button hidden, the left item leads through backAction() and its
  // question about unsaved content.
  navigationItem()->setHidesBackButton(true);

  // The theme and the text are cut to their limits at a character boundary.
  following_ += theme_->textSignal().subscribeNext([this, alive](const std::string& text) {
    if (alive.expired() || !theme_) return;
    const std::string cut = QKLActivityEditModel::limitTheme(text);
    // Written back only when the cut changed something, so a text within the limit is not set
    // again while the user types.
    if (cut != text) theme_->setTextString(cut);
    updateSubmitButton();
  });
  following_ += textView_->textSignal().subscribeNext([this, alive](const std::string& text) {
    if (alive.expired() || !textView_) return;
    const std::string cut = QKLActivityEditModel::limitText(text);
    if (cut != text) textView_->setTextString(cut);
    updateSubmitButton();
  });
  following_ += viewModel_->selectReceiverCountChanged().subscribeNext([this, alive](const auto&) {
    if (!alive.expired()) updateSubmitButton();
  });
  // The days come from the date wheel: a tap (or Return, Enter, Space) on a day field opens it.
  startTime_->setReadOnly(true);
  endTime_->setReadOnly(true);
  new DayFieldOpener(startTime_, [this, alive] {
    if (!alive.expired()) beginStart();
  });
  new DayFieldOpener(endTime_, [this, alive] {
    if (!alive.expired()) beginEnd();
  });
  clearButton_->setTapAction([this, alive] {
    if (!alive.expired()) clearEnd();
  });
  rangeRow_->setTapAction([this, alive] {
    if (!alive.expired()) chooseClasses();
  });
  footer_->iconAddBtn()->setTapAction([this, alive] {
    if (!alive.expired()) chooseCoverBtn();
  });
  footer_->deleteButton()->setTapAction([this, alive] {
    if (!alive.expired()) deleteButtonTouched();
  });

  // The work is done on completion, when the view model's receiver count can be read; the emitted
  // value itself is ignored.
  requests_ += viewModel_->fetchReciverList().subscribe(
      [](const bool&) {},
      [this, alive](const Error& error) {
        if (!alive.expired()) services_.showStatus(false, errorMessage(error));
      },
      [this, alive] {
        if (alive.expired()) return;
        rightIconBtn_->hide();
        // No receivers plus graduated classes means nobody can be addressed, so the alert's single
        // button leaves the screen. With no receivers and no graduated classes the form stays
        // open, but the class row remains closed.
        if (viewModel_->reciverCount() == 0 && viewModel_->hasGraguateClasses()) {
          auto graduated = AlertController::alertController("您的所有班级已经毕业了", "", AlertControllerStyle::kAlert);
          graduated->addAction({"确定", AlertActionStyle::kDefault, [this, alive] {
                                  if (!alive.expired()) close();
                                }});
          presentViewController(graduated, true);
          return;
        }
        if (viewModel_->reciverCount() > 0) rightIconBtn_->show();
      });
  // The calls made during layoutCells() returned early because the bar had no right item yet, so
  // the button gets its first real state here.
  updateSubmitButton();
}

// A stored time of 0 means that day is not set: its field keeps the placeholder and its date stays
// empty.
void QKLActivityEditController::layoutCells() {
  if (isEditing()) {
    theme_->setTextString(amusement_->actName().value_or(""));
    if (amusement_->startTime() != 0) {
      startTime_->setTextString(QKLActivityEditModel::dateChangToString(amusement_->startTime()));
      startDate_ = amusement_->startTime();
    }
    if (amusement_->endTime() != 0) {
      endTime_->setTextString(QKLActivityEditModel::dateChangToString(amusement_->endTime()));
      endDate_ = amusement_->endTime();
    }
    textView_->setTextString(amusement_->content() ? amusement_->content()->text().value_or("") : "");
    // The cover shown is the stored one: it is kept as it is unless the user picks another.
    if (amusement_->photoURL()) footer_->setCoverURL(*amusement_->photoURL());
  } else {
    // Only the text shows today; startDate_ stays empty until confirmStart() reads it back from
    // the field.
    startTime_->setTextString(QKLActivityEditModel::dateChangToString(services_.model.nowSeconds()));
  }
  updateRange();
}

void QKLActivityEditController::updateRange() {
  range_->setText(viewModel_->selectedReciverNames());
  range_->setTextColor(viewModel_->summaryIsWarning() ? QColor(Qt::red) : QColor(Qt::black));
  updateSubmitButton();
}

// Missing classes alone do not disable the button unless the summary is a warning; submit() checks
// a new activity's classes itself.
void QKLActivityEditController::updateSubmitButton() {
  const auto& items = navigationItem()->rightBarButtonItems();
  if (items.empty() || !theme_ || !textView_) return;
  const bool enabled = !viewModel_->summaryIsWarning() && !theme_->textString().empty() && !textView_->textString().empty();
  // The items are set again only when the state flips, not on each key press.
  if (items.front()->enabled != enabled) {
    items.front()->enabled = enabled;
    navigationItem()->setRightBarButtonItems(items);
  }
}

namespace {
QDate activityLocalDay(int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds).date(); }
// startOfDay() gives the first moment of the local day, which is later than 00:00 where a clock
// change skips midnight.
int64_t activityLocalMidnight(QDate day) { return day.startOfDay().toSecsSinceEpoch(); }
}  // namespace

void QKLActivityEditController::beginStart() {
  // Takes the focus away from whichever field was being edited before the wheel opens.
  view()->setFocus();
  const QDate today = activityLocalDay(services_.model.nowSeconds());
  dropDatePicker();
  datePicker_ = new QKLDatePickerView();
  // Whatever its name suggests, getMinimumDate() supplies the upper bound here; the lower bound is
  // today. Both are set before the date.
  datePicker_->setMaximumDate(activityLocalDay(viewModel_->getMinimumDate()));
  datePicker_->setMinimumDate(today);
  // The last confirmed start, else the activity's (the minimum stands in for a new one's).
  int64_t shown = startDate_.value_or(amusement_ ? amusement_->startTime() : 0);
  datePicker_->setDate(activityLocalDay(shown));
  std::weak_ptr<bool> alive = alive_;
  datePicker_->showWithDone([this, alive](QDate day) {
    if (alive.expired() || !day.isValid()) return;
    // The picked day goes into the field as text and confirmStart() reads it back, so the text and
    // startDate_ describe the same day.
    startTime_->setTextString(QKLActivityEditModel::dateChangToString(activityLocalMidnight(day)));
    confirmStart();
  });
}

void QKLActivityEditController::beginEnd() {
  view()->setFocus();
  const QDate today = activityLocalDay(services_.model.nowSeconds());
  dropDatePicker();
  datePicker_ = new QKLDatePickerView();
  // From today on; the wheel needs an end, so it runs to the end of the century.
  datePicker_->setMaximumDate(QDate(2099, 12, 31));
  datePicker_->setMinimumDate(today);
  // After clearEnd() the wheel opens at the activity's stored end again, but the field stays empty
  // until a day is confirmed.
  int64_t shown = endDate_.value_or(amusement_ ? amusement_->endTime() : 0);
  datePicker_->setDate(activityLocalDay(shown));
  std::weak_ptr<bool> alive = alive_;
  datePicker_->showWithDone([this, alive](QDate day) {
    if (alive.expired() || !day.isValid()) return;
    endTime_->setTextString(QKLActivityEditModel::dateChangToString(activityLocalMidnight(day)));
    confirmEnd();
  });
}

// Turns the field's text into startDate_. If the text is no day and no start was confirmed, the
// field shows today while startDate_ stays empty until the next confirmation.
void QKLActivityEditController::confirmStart() {
  auto picked = QKLActivityEditModel::changToDate(startTime_->textString());
  if (!picked) {
    // A text that is no day goes back to the last confirmed one.
    startTime_->setTextString(QKLActivityEditModel::dateChangToString(startDate_.value_or(services_.model.nowSeconds())));
    return;
  }
  startDate_ = *picked;
  // Moving the start can make an end that was valid too early, or the reverse, so the end is
  // redrawn too.
  drawEnd();
}

// An empty field is a valid answer and means no end. Text that is no day falls back to the last
// confirmed end, or to empty if there is none.
void QKLActivityEditController::confirmEnd() {
  if (endTime_->textString().empty()) {
    endDate_.reset();
    drawEnd();
    return;
  }
  auto picked = QKLActivityEditModel::changToDate(endTime_->textString());
  if (!picked) {
    endTime_->setTextString(endDate_ ? QKLActivityEditModel::dateChangToString(*endDate_) : std::string());
    return;
  }
  endDate_ = *picked;
  drawEnd();
}

// Equal values are not struck, so an activity may start and end on the same day. The mark is
// display only; submit() makes its own comparison.
void QKLActivityEditController::drawEnd() {
  // An end day before the start is struck through and red.
  endStruck_ = endDate_ && startDate_ && *endDate_ < *startDate_;
  QFont font = systemFont(15);
  font.setStrikeOut(endStruck_);
  endTime_->setFont(font);
  QPalette palette = endTime_->palette();
  palette.setColor(QPalette::Text, endStruck_ ? QColor(Qt::red) : QColor(Qt::black));
  endTime_->setPalette(palette);
}

void QKLActivityEditController::clearEnd() {
  // Cleared means no end: confirming a start later does not bring one back.
  endTime_->setTextString("");
  endDate_.reset();
  drawEnd();
}

void QKLActivityEditController::chooseClasses() {
  view()->setFocus();
  // Taps do nothing until the arrow shows that receivers are loaded, and the picker needs a
  // navigation stack to be pushed on.
  if (!rightIconBtn_ || rightIconBtn_->isHidden() || !navigationController()) return;
  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<ViewController> picker;
  if (services_.model.role() == kStaffRole) {
    if (!services_.makePersonPicker) return;
    std::vector<std::shared_ptr<QKLMember>> selected;
    // The view model keeps members and classes in one list of a common base type, so the cast
    // picks out the entries this picker can show.
    if (const auto& chosen = viewModel_->selectedRecivers()) {
      for (const auto& each : *chosen) {
        if (auto member = std::dynamic_pointer_cast<QKLMember>(each)) selected.push_back(member);
      }
    }
    // The summary follows each change in the picker; there is no confirm step.
    picker = services_.makePersonPicker(selected, [this, alive](std::vector<std::shared_ptr<QKLMember>> members) {
      if (alive.expired()) return;
      viewModel_->setSelectedRecivers(QKLActivityEditModel::Receivers(members.begin(), members.end()));
      updateRange();
    });
  } else {
    if (!services_.makeClassPicker) return;
    std::vector<std::shared_ptr<QKLClassInfo>> selected;
    if (const auto& chosen = viewModel_->selectedRecivers()) {
      for (const auto& each : *chosen) {
        if (auto info = std::dynamic_pointer_cast<QKLClassInfo>(each)) selected.push_back(info);
      }
    } else if (amusement_ && amusement_->classList()) {
      // Used only while the view model holds no selection at all. A selection the user has emptied
      // stays empty and does not bring the stored classes back.
      for (const auto& info : *amusement_->classList()) {
        if (info) selected.push_back(info);
      }
    }
    picker = services_.makeClassPicker(selected, [this, alive](std::vector<std::shared_ptr<QKLClassInfo>> classes) {
      if (alive.expired()) return;
      viewModel_->setSelectedRecivers(QKLActivityEditModel::Receivers(classes.begin(), classes.end()));
      updateRange();
    });
  }
  if (!picker) return;
  picker->setTitle("选择班级");
  navigationController()->pushViewController(picker, true);
}

void QKLActivityEditController::chooseCoverBtn() {
  view()->setFocus();
  // Keeps a second tap from stacking another sheet on one that is already presented.
  if (presentedViewController()) return;
  std::shared_ptr<const DevicePermissions> permissions =
      services_.permissions ? services_.permissions : std::make_shared<LinuxDevicePermissions>();
  std::weak_ptr<bool> alive = alive_;
  // Handed to the permission check, which supplies the title, the button text and what a tap does,
  // so the explanation appears as an alert on this screen.
  auto explain = [this, alive](const std::string& title, const std::string& button, std::function<void()> onTap) {
    if (alive.expired()) return;
    auto box = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
    box->addAction({button, AlertActionStyle::kCancel, std::move(onTap)});
    presentViewController(box, true);
  };
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  // "拍照" only where the device has a camera; the check explains a refusal itself.
  if (permissions->authorizationStatus(DeviceResource::kCamera) != AuthorizationStatus::kNotAvailable) {
    sheet->addAction({"拍照", AlertActionStyle::kDefault, [permissions, explain] {
                        QNSystemLimitsHelper limits(permissions, explain);
                        bool allowed = false;
                        limits.canAccessAssetCamera(&allowed);
                      }});
  }
  sheet->addAction({"从相册选取", AlertActionStyle::kDefault, [this, alive, permissions, explain] {
                      if (alive.expired()) return;
                      QNSystemLimitsHelper limits(permissions, explain);
                      // Starts as false and is read right after the check, so the picker opens
                      // only if access was granted within that call.
                      bool allowed = false;
                      limits.canAccessAssetLibrary(&allowed);
                      if (allowed) pickCover();
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  presentViewController(sheet, true);
}

void QKLActivityEditController::pickCover() {
  // The picker is kept in a member, so it lives on while the user chooses and is reused the next
  // time.
  if (!picker_) picker_ = services_.photoPicker ? services_.photoPicker : std::make_shared<FileDialogPhotoPicker>(view());
  std::weak_ptr<bool> alive = alive_;
  picker_->pickPhotos(1, [this, alive](std::vector<std::filesystem::path> files) {
    if (alive.expired() || files.empty()) return;
    QImageReader reader(QString::fromStdString(files.front().string()));
    // Has to be set before read(): it applies the orientation stored in the file, so a photo taken
    // sideways reaches the crop screen upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
      services_.showStatus(false, "无法读取该图片");
      return;
    }
    auto crop = std::make_shared<CropViewController>();
    crop->setEditImage(Image::fromImage(image));
    // The same ratio as the footer's cover area, so the cropped picture fills it with next to
    // nothing cut off.
    crop->setWhRatio(2.7);
    std::weak_ptr<CropViewController> weakCrop = crop;
    crop->setCropImage([this, alive, weakCrop](Image cropped) {
      if (alive.expired()) return;
      const QSizeF size = cropped.size();
      setCroppedCover(cropped.toImage(size));
      if (navigationController()) navigationController()->popToViewController(this, true);
    });
    if (navigationController()) navigationController()->pushViewController(crop, true);
  });
}

// cover_, the footer and coverIsChanged_ move together here. A null image clears the cover and
// does not count as a change.
void QKLActivityEditController::setCroppedCover(const QImage& image) {
  cover_ = image;
  footer_->setCover(image);
  coverIsChanged_ = !image.isNull();
}

void QKLActivityEditController::deleteButtonTouched() {
  // A cover still loading stays: only a shown one is removed.
  if (footer_->isLoading()) return;
  cover_ = QImage();
  footer_->setCover(QImage());
}

// Collects the form without the classes, which backAction() adds for its comparison. The flag
// decides what a missing start becomes: 0 when true, so an activity stored without one compares as
// equal, or today when false, so a start is sent.
std::shared_ptr<QKLAmusementInfo> QKLActivityEditController::buildInfo(bool startFromConfirmedOnly) const {
  auto info = std::make_shared<QKLAmusementInfo>();
  const int64_t now = services_.model.nowSeconds();
  // Going through the day text and back drops the time of day, which the text does not carry.
  const auto midnight = [](int64_t seconds) {
    return QKLActivityEditModel::changToDate(QKLActivityEditModel::dateChangToString(seconds)).value_or(0);
  };
  if (startFromConfirmedOnly) {
    info->setStartTime(startDate_ ? midnight(*startDate_) : 0);
  } else {
    info->setStartTime(midnight(startDate_.value_or(now)));
  }
  // In UTC, a stored end of 1700092799 goes back to midnight, 1700006400, and plus 86399 gives
  // 1700092799 again, so an untouched end does not look changed.
  info->setEndTime(!endTime_->textString().empty() && endDate_ ? midnight(*endDate_) + kLastSecond : 0);
  info->setActName(theme_->textString());
  auto content = std::make_shared<QKLLinkText>();
  content->setText(textView_->textString());
  info->setContent(content);
  // The stored address is kept only while its picture is still shown; after a deletion or a new
  // crop it is left out.
  if (isEditing() && footer_->hasCover() && !coverIsChanged_) info->setPhotoURL(amusement_->photoURL());
  return info;
}

void QKLActivityEditController::alert(const std::string& message) {
  auto made = AlertController::alertController("", message, AlertControllerStyle::kAlert);
  made->addAction({"确定", AlertActionStyle::kDefault, nullptr});
  presentViewController(made, true);
}

void QKLActivityEditController::submit() {
  services_.model.record("activityEdit_page_createActivity_clicked");
  // Both days are confirmed before buildInfo(), which reads startDate_ and endDate_ rather than
  // parsing the fields.
  confirmStart();
  if (!endTime_->textString().empty()) confirmEnd();
  auto info = buildInfo(false);
  const auto& chosen = viewModel_->selectedRecivers();
  // An edit may go on without a selection; a new activity needs at least one receiver.
  if (!isEditing() && (!chosen || chosen->empty())) {
    alert("您尚未选择班级");
    return;
  }
  if (!endTime_->textString().empty() && startDate_ && endDate_ && *startDate_ > *endDate_) {
    alert("请选择合适的结束时间");
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // Only a new cover is uploaded; an unchanged one keeps its address.
  std::optional<RgbImage> image;
  // coverIsChanged_ stays true when a new cover is picked and then deleted, so the picture and the
  // footer are tested as well, and nothing is uploaded in that case.
  if (coverIsChanged_ && !cover_.isNull() && footer_->hasCover()) image = rgbImageOf(cover_);
  if (isEditing()) {
    if (services_.loading) services_.loading("活动更改中...");
    // The image pointer refers to a local of submit(), so it is valid only until this function
    // returns.
    requests_ += viewModel_->updateActivity(info, image ? &*image : nullptr, amusement_->actId())
                     .subscribe([](const bool&) {},
                                [this, alive](const Error&) {
                                  if (!alive.expired()) services_.showStatus(false, "编辑活动失败");
                                },
                                [this, alive] {
                                  if (alive.expired()) return;
                                  services_.showStatus(true, "编辑活动成功");
                                  close();
                                });
    return;
  }
  if (services_.loading) services_.loading("活动发布中...");
  requests_ += viewModel_->submitActivity(info, image ? &*image : nullptr)
                   .subscribe(
                       [this, alive](const std::shared_ptr<QKLShare>& share) {
                         if (alive.expired()) return;
                         // The loading status goes first, so it does not stay up over the
                         // invitation page or over the form if that page cannot be opened.
                         if (services_.hideStatus) services_.hideStatus();
                         auto invite = std::dynamic_pointer_cast<QKLInviteController>(services_.instantiate("QKLInviteController"));
                         if (!invite || !navigationController()) return;
                         invite->setShare(share);
                         navigationController()->pushViewController(invite, true);
                       },
                       [this, alive](const Error&) {
                         if (!alive.expired()) services_.showStatus(false, "活动发布失败");
                       },
                       [] {});
}

void QKLActivityEditController::backAction() {
  // Settles startDate_ and the field's text first, since both comparisons below depend on them.
  confirmStart();
  bool unsaved = false;
  if (isEditing()) {
    auto info = buildInfo(true);
    // buildInfo() leaves the classes out, so without this a changed selection would be missing
    // from the comparison.
    info->setClassList(std::make_shared<std::vector<int64_t>>(viewModel_->selectedIds()));
    if (!footer_->hasCover()) info->setPhotoURL(std::nullopt);
    unsaved = viewModel_->hasContentChanged(*info, coverIsChanged_, *amusement_);
  } else {
    // A new activity has nothing stored to compare with, so the view model judges the raw texts
    // and whether a cover is shown.
    unsaved = viewModel_->hasUnSavedTheme(theme_->textString(), startTime_->textString(), endTime_->textString(),
                                          textView_->textString(), footer_->hasCover());
  }
  if (!unsaved) {
    close();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto ask = AlertController::alertController("", "有未保存的内容，确认退出？", AlertControllerStyle::kAlert);
  ask->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  ask->addAction({"确定", AlertActionStyle::kDefault, [this, alive] {
                    if (!alive.expired()) close();
                  }});
  presentViewController(ask, true);
}

// Leaves without asking; the question about unsaved content belongs to backAction().
void QKLActivityEditController::close() {
  if (navigationController()) navigationController()->popViewController(true);
}

}  // namespace qkl
