/*
 * Runs the composer for homework, school notices and class notices, with notificationType_
 * choosing the texts, the receiver chooser and the object that is sent. viewDidLoad() creates the
 * view model, starts loading the receivers and restores a draft. The table's cells are views onto
 * state kept here: text_, assets_ and switchOn_ outlive a cell and refill the next one. send()
 * checks that state, hands it to the view model and, on success, removes the draft before closing.
 * Leaving without sending writes the state back as a draft.
 */
#include "notices/screens/QKLSendNotificationController.h"

#include <QImageReader>
#include <QTimer>
#include <QTextCursor>
#include <algorithm>

#include "common/screens/BarTextButton.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/PhotoLimitAlert.h"
#include "common/screens/PhotoCollectionPreviewController.h"
#include "common/screens/PickedPhoto.h"
#include "common/screens/ProgressOverlay.h"
#include "common/PhotoPicker.h"
#include "foundation/ErrorReason.h"
#include "notices/screens/QKLReceiverListViewController.h"
#include "notices/screens/QKLSendNotificationCells.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "ui/AlertController.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Switch.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr const char* kSeparatorCell = "UITableViewCellSperator";
// Both the text cell's strip and the height of its row are computed from this one width. They must
// stay the same, or the strip and the row around it no longer fit together.
constexpr double kScreenWidth = 375;

// The wording for one kind of message. The event may be null and send() tests it before recording;
// the other texts go straight into strings and must be set.
struct KindTexts {
  const char* title;
  const char* sendTitle;
  const char* tip;
  const char* switchLabel;
  const char* noReceiver;
  const char* event;  // nullptr: none
  const char* sending;
};

// A kind that is neither of the two notices gets the homework texts, so an unknown value still has
// a complete set. The tables are static, so the returned reference stays valid.
const KindTexts& textsOf(int64_t kind) {
  static const KindTexts homework{"布置作业", "布置",
                                  "打开家长协助，需家长手动确认完成并统计确认情况；否则，只展示系统统计的查看情况",
                                  "需家长协助", "您尚未选择班级", "20300_01", "作业布置中..."};
  static const KindTexts school{"发通知", "发布",
                                "打开确认已读，需收件人手动确认并统计确认情况；否则，只展示系统统计的查看情况",
                                "需确认已读", "您尚未选择联系人", nullptr, "通知发送中..."};
  static const KindTexts classNotice{"发通知", "发布",
                                     "打开确认已读，需收件人手动确认并统计确认情况；否则，只展示系统统计的查看情况",
                                     "需确认已读", "您尚未选择班级", "21000_01", "通知发送中..."};
  if (kind == QKLSendNotificationViewModel::kSchoolNotice) return school;
  if (kind == QKLSendNotificationViewModel::kClassNotice) return classNotice;
  return homework;
}

bool isNoticeKind(int64_t kind) {
  return kind == QKLSendNotificationViewModel::kSchoolNotice || kind == QKLSendNotificationViewModel::kClassNotice;
}

// Counts code points rather than UTF-16 units: an emoji stored as a surrogate pair has a QString
// size of 2 but counts as 1 here.
int characterCount(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// A square thumbnail of a photo file; an empty image when the file cannot be read.
Image thumbnailOf(const std::filesystem::path& photo) {
  QImageReader reader(QString::fromStdString(photo.string()));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The reader is asked for an image that just covers 400 by 400, and the centre square is cut
  // from it. A 4000 by 3000 photo is read as 533 by 400, then cropped to 400 by 400 from x 66. If
  // the size cannot be told beforehand, the photo is read at full size and still cropped.
  if (size.isValid() && std::max(size.width(), size.height()) > 400) {
    reader.setScaledSize(size.scaled(400, 400, Qt::KeepAspectRatioByExpanding));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  const int side = std::min(image.width(), image.height());
  return Image::fromImage(image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side));
}

}  // namespace

std::shared_ptr<QKLSendNotificationController> QKLSendNotificationController::instantiate(NoticeScreenServices services) {
  return std::shared_ptr<QKLSendNotificationController>(new QKLSendNotificationController(std::move(services)));
}

QKLSendNotificationController::QKLSendNotificationController(NoticeScreenServices services)
    : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
  // Without storage drafts_ stays null and the screen works without drafts; each use of it tests
  // for that.
  if (services_.models.storage) drafts_ = std::make_unique<DraftManager>(*services_.models.storage);
}

QKLSendNotificationController::~QKLSendNotificationController() {
  *alive_ = false;
  // The table and the photo strip were given this controller as a raw pointer, so they are
  // detached before it goes.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
  if (addImageView_) addImageView_->setDelegate(nullptr);
  // Staged copies of the photos are not needed once the screen goes, sent or not.
  if (viewModel_) viewModel_->cleanUploadedFiles();
}

// Takes the kind of message from the route. It has to arrive before viewDidLoad(), which copies it
// to the view model and picks the title, tip and button from it. Other names, and values that are
// not int64_t, are ignored.
void QKLSendNotificationController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "notificationType" && std::holds_alternative<int64_t>(value)) notificationType_ = std::get<int64_t>(value);
}

// Unlike textsOf(), this does not fall back to homework: an unknown kind gives an empty string.
std::string QKLSendNotificationController::getNotificationType() const {
  switch (notificationType_) {
    case QKLSendNotificationViewModel::kHomework: return "Homework";
    case QKLSendNotificationViewModel::kSchoolNotice: return "School";
    case QKLSendNotificationViewModel::kClassNotice: return "Class";
    default: return "";
  }
}

// Setting isAfterSave_ stops viewWillDisappear() from writing the draft again when the screen
// closes afterwards. It is set even when there is no draft store.
void QKLSendNotificationController::removeDraft() {
  isAfterSave_ = true;
  if (drafts_) drafts_->removeDraftOfNotificationWithType(static_cast<int>(notificationType_));
}

void QKLSendNotificationController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_->setSeparatorsVisible(false);
  // cellForRow() casts dequeued cells by these identifiers without a check, so each identifier
  // must keep creating the type it is cast to.
  table_->registerCell(QKLReciverTableViewCell::kIdentifier, [] { return new QKLReciverTableViewCell; });
  table_->registerCell(TextTableViewCell::kIdentifier, [] { return new TextTableViewCell(kScreenWidth); });
  table_->registerCell(QKLSwitchTableViewCell::kIdentifier, [] { return new QKLSwitchTableViewCell; });
  table_->registerCell(kSeparatorCell, [] { return new TableViewCell(TableViewCellStyle::kValue1, kSeparatorCell); });
  auto* footer = new View;
  footer->resize(static_cast<int>(kScreenWidth), 60);
  tipLabel_ = new Label(footer);
  tipLabel_->setTextFont(systemFont(12));
  tipLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  tipLabel_->setNumberOfLines(0);
  // The label follows the footer's width with 15 points free on each side, so the tip wraps to the
  // real width and not to the initial 375.
  footer->setLayoutBlock([label = tipLabel_](View& view) {
    if (label) label->setGeometry(15, 8, std::max(0, view.width() - 30), view.height() - 8);
  });
  table_->setTableFooterView(footer);
  setView(table_);
}

// The view model must exist and know its kind before the table gets its data source, because
// cellForRow() reads it. The draft comes last, when the table and the view model are both in
// place.
void QKLSendNotificationController::viewDidLoad() {
  viewModel_ = QKLSendNotificationViewModel::init(services_.models);
  viewModel_->setNotificationType(notificationType_);
  const KindTexts& texts = textsOf(notificationType_);
  setTitle(texts.title);
  tipLabel_->setText(std::string(texts.tip));
  sendItems_ = barTextButtonItems(texts.sendTitle, 16, [this] { send(); });
  // The last of the items is taken as the button to enable and disable; the whole list goes to the
  // navigation item.
  sendButton_ = sendItems_.back();
  // Sending starts disabled and follows the selection: the subscription below enables it as soon
  // as a non-empty set of receivers is reported.
  updateSendButton(false);
  subscriptions_ += viewModel_->selectReceiverCountChanged().subscribeNext(
      [this](const std::shared_ptr<QKLSendNotificationViewModel::Receivers>& chosen) {
        updateSendButton(chosen && !chosen->empty());
      });
  table_->setDataSource(this);
  table_->setDelegate(this);
  // Callbacks that may run after the screen has gone hold this weak pointer. It expires together
  // with the controller, so it is tested before anything is reached through this.
  std::weak_ptr<bool> alive = alive_;
  subscriptions_ += viewModel_->fetchReciverList().subscribe(
      [](const bool&) {},
      [](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); },
      [this, alive] {
        if (!alive.expired()) receiversLoaded();
      });
  restoreDraft();
}

// The enabled flag lives in the item, so the items are set on the navigation item again after it
// changes. Before viewDidLoad() has made the button this does nothing.
void QKLSendNotificationController::updateSendButton(bool enabled) {
  if (!sendButton_) return;
  sendButton_->enabled = enabled;
  navigationItem()->setRightBarButtonItems(sendItems_);
}

// A single receiver is selected at once, since there is nothing to choose; cellForRow() hides the
// arrow and didSelectRow() ignores the tap in that case. With no receivers but graduated classes,
// the user is told and the screen closes without a reload. Otherwise the table is reloaded to show
// the loaded list.
void QKLSendNotificationController::receiversLoaded() {
  if (viewModel_->reciverCount() == 1) {
    viewModel_->setSelectedRecivers(*viewModel_->reciverList());
  } else if (viewModel_->reciverCount() == 0 && viewModel_->hasGraguateClasses()) {
    // Shown once the screen is in place: the list may arrive while its view loads.
    std::weak_ptr<bool> alive = alive_;
    // The table is the timer's context, so Qt drops the call if the table is destroyed first; the
    // alive test covers the controller itself.
    QTimer::singleShot(0, table_, [this, alive] {
      if (alive.expired()) return;
      showAlert("您的所有班级已经毕业了", "", "确定", [this, alive] {
        if (!alive.expired()) pop();
      });
    });
    return;
  }
  if (table_) table_->reloadData();
}

// Fills assets_ and text_ from the stored draft for this kind. draft_ is kept afterwards because
// cellForRow() reads its content and viewWillDisappear() uses it to tell whether there is a stored
// draft to remove.
void QKLSendNotificationController::restoreDraft() {
  if (!drafts_) return;
  draft_ = drafts_->getDraftOfNotificationWithType(static_cast<int>(notificationType_));
  if (!draft_) return;
  // A photo whose file has gone since the draft was written is left out.
  for (const std::string& url : draft_->imgUrls) {
    // Passing an error code makes the file test return false on a failure instead of throwing.
    std::error_code ignored;
    const std::filesystem::path photo(url);
    if (static_cast<int64_t>(assets_.size()) < kMaxPhotos && std::filesystem::is_regular_file(photo, ignored)) {
      assets_.push_back(photo);
    }
  }
  // Marking the text as filled keeps cellForRow() from putting the homework starting text over the
  // draft. A draft with photos alone leaves the flag unset, so homework still gets that starting
  // text.
  if (!draft_->content.empty()) {
    text_ = draft_->content;
    textFilled_ = true;
    if (textView_) textView_->setTextString(text_);
  }
  refillStrip();
}

// Rebuilds the strip from assets_, which is the one list of photos; anything that changes assets_
// calls this afterwards. An unreadable photo still contributes an empty image, so the thumbnails
// passed on match assets_ index for index. Before the text row exists there is no strip, and
// cellForRow() calls this again once there is.
void QKLSendNotificationController::refillStrip() {
  if (!addImageView_) return;
  addImageView_->clearImateItems();
  std::vector<Image> thumbnails;
  for (const auto& photo : assets_) thumbnails.push_back(thumbnailOf(photo));
  addImageView_->addImageArray(thumbnails);
}

int QKLSendNotificationController::numberOfRows(TableView&, int section) { return section == 0 ? 4 : 0; }

// The row numbers are shared with cellForRow() and didSelectRow(): receivers, text with photos,
// separator, switch. The text row is 115 + 106 = 221 high for the fixed width of 375.
double QKLSendNotificationController::heightForRow(TableView&, const IndexPath& indexPath) {
  switch (indexPath.row) {
    case 0: return 44;
    case 1: return 115 + TextTableViewCell::stripHeight(kScreenWidth);
    case 2: return 15;
    default: return 44;
  }
}

TableViewCell* QKLSendNotificationController::cellForRow(TableView& table, const IndexPath& indexPath) {
  const KindTexts& texts = textsOf(notificationType_);
  switch (indexPath.row) {
    case 0: {
      auto* cell = static_cast<QKLReciverTableViewCell*>(table.dequeueReusableCell(QKLReciverTableViewCell::kIdentifier));
      cell->setSelectionStyle(TableViewCellSelectionStyle::kNone);
      const std::string names = viewModel_->selectedReciverNames();
      cell->contentLabel()->setText(names);
      cell->contentLabel()->setTextColor(viewModel_->classColor() == QKLSendNotificationViewModel::LineColor::kRed
                                             ? QColor(255, 59, 48)
                                             : QColor(0, 0, 0));
      // The arrow shows only when there are at least two receivers to choose from, the same
      // condition under which didSelectRow() opens the chooser.
      cell->rightIcon()->setHidden(viewModel_->reciverCount() < 2);
      cell->setAccessibleName(QString::fromStdString(names));
      return cell;
    }
    case 1: {
      auto* cell = static_cast<TextTableViewCell*>(table.dequeueReusableCell(TextTableViewCell::kIdentifier));
      // Compared before textView_ is replaced, so a reload that returns the same cell does not
      // install the handlers or subscribe to the text a second time.
      const bool fresh = textView_ != cell->textView();
      textView_ = cell->textView();
      addImageView_ = cell->addImageView();
      addImageView_->setDelegate(this);
      addImageView_->setMaxSize(kMaxPhotos);
      if (fresh) {
        textView_->setShouldChangeText([this](int location, int length, const QString& replacement) {
          return shouldChangeText(location, length, replacement);
        });
        textView_->setShouldReturn([this](TextView& view) {
          // For notices, Return keeps its normal effect.
          if (isNoticeKind(notificationType_)) return true;
          // Homework: Return at the end starts the next bullet.
          if (view.textCursor().position() < view.toPlainText().size()) return true;
          // The line break and the bullet are added here together, so the handler returns false to
          // keep the view from adding its own line break. Replacing the text does not by itself
          // leave the caret after the bullet, so it is moved to the end and scrolled into sight.
          view.setTextString(view.textString() + "\n• ");
          QTextCursor end = view.textCursor();
          end.movePosition(QTextCursor::End);
          view.setTextCursor(end);
          view.ensureCursorVisible();
          return false;
        });
        // The current text is set below; only later edits are taken.
        subscriptions_ += textView_->textSignal().skip(1).subscribeNext([this](const std::string& text) { text_ = text; });
      }
      // The starting text is chosen once: the draft first, then the homework template, and nothing
      // for notices. After that text_ is kept as it is, so text the user has cleared does not come
      // back on a reload.
      if (!textFilled_) {
        textFilled_ = true;
        if (draft_ && !draft_->content.empty()) {
          text_ = draft_->content;
        } else if (!isNoticeKind(notificationType_)) {
          text_ = viewModel_->homeworkPlaceholderString();
        }
      }
      if (isNoticeKind(notificationType_)) textView_->setPlaceholder("请输入通知内容");
      // Text that is already there is not set again, so a reload does not disturb the caret while
      // the user is editing.
      if (textView_->textString() != text_) textView_->setTextString(text_);
      refillStrip();
      return cell;
    }
    case 2: {
      TableViewCell* cell = table.dequeueReusableCell(kSeparatorCell);
      cell->setBackgroundColor(QColor::fromRgbF(0.937, 0.937, 0.937));
      cell->setSelectionStyle(TableViewCellSelectionStyle::kNone);
      // The separator lets mouse events through, so it does not react to clicks itself.
      cell->setAttribute(Qt::WA_TransparentForMouseEvents);
      return cell;
    }
    default: {
      auto* cell = static_cast<QKLSwitchTableViewCell*>(table.dequeueReusableCell(QKLSwitchTableViewCell::kIdentifier));
      cell->contentLabel()->setText(std::string(texts.switchLabel));
      cell->topLine()->setHidden(true);
      parentsHelpSwitchBtn_ = cell->switchBtn();
      parentsHelpSwitchBtn_->setOn(switchOn_);
      parentsHelpSwitchBtn_->setAccessibleName(QString::fromUtf8(texts.switchLabel));
      // Mirrored into switchOn_ so that a cell built later shows the same position.
      parentsHelpSwitchBtn_->setValueChangedAction([this](bool on) { switchOn_ = on; });
      return cell;
    }
  }
}

void QKLSendNotificationController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  if (indexPath.row != 0 || viewModel_->reciverCount() <= 1) return;
  openReceiverChooser();
}

// School notices open the member chooser, which returns staff and classes; the other kinds open
// the class picker from the services. Either way the current selection is handed over first, and
// the answer replaces it as a whole rather than adding to it.
void QKLSendNotificationController::openReceiverChooser() {
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  std::weak_ptr<bool> alive = alive_;
  const auto chosen = viewModel_->selectedRecivers();
  if (notificationType_ == QKLSendNotificationViewModel::kSchoolNotice) {
    auto chooser = QKLReceiverListViewController::instantiate(services_);
    QKLReceiverListViewController::Members members;
    // The view model keeps receivers of mixed types, and the cast passes on just those the chooser
    // can mark. With no selection yet, the loop runs over an empty list.
    for (const auto& receiver : chosen ? *chosen : QKLSendNotificationViewModel::Receivers{}) {
      if (auto member = std::dynamic_pointer_cast<QKLMember>(receiver)) members.push_back(member);
    }
    chooser->setAlreadySelectedMembers(members);
    chooser->setFinishedSelectedReceivers([this, alive](const QKLReceiverListViewController::Members& staff,
                                                        const QKLReceiverListViewController::Members& classes,
                                                        bool allStaff, bool allClasses) {
      if (alive.expired()) return;
      // Staff and classes become one list, staff first; the two flags carry separately whether
      // each group was chosen completely.
      QKLSendNotificationViewModel::Receivers receivers(staff.begin(), staff.end());
      receivers.insert(receivers.end(), classes.begin(), classes.end());
      viewModel_->setSelectedRecivers(receivers);
      viewModel_->setIsSelectClassAll(allClasses);
      viewModel_->setIsSelectStaffAll(allStaff);
      if (table_) table_->reloadData();
    });
    navigation->pushViewController(chooser, true);
    return;
  }
  // Without a picker factory, tapping the receiver row does nothing for these kinds.
  if (!services_.makeClassPicker) return;
  NoticeScreenServices::ClassInfos selected;
  for (const auto& receiver : chosen ? *chosen : QKLSendNotificationViewModel::Receivers{}) {
    if (auto info = std::dynamic_pointer_cast<QKLClassInfo>(receiver)) selected.push_back(info);
  }
  auto picker = services_.makeClassPicker(selected, [this, alive](const NoticeScreenServices::ClassInfos& classes) {
    if (alive.expired()) return;
    viewModel_->setSelectedRecivers(QKLSendNotificationViewModel::Receivers(classes.begin(), classes.end()));
    if (table_) table_->reloadData();
  });
  if (picker) navigation->pushViewController(picker, true);
}

// Works on text_, which follows the view's edits, by applying the proposed edit to a copy and
// counting the result. Returning false refuses the edit as a whole; a long paste is not shortened
// to fit.
bool QKLSendNotificationController::shouldChangeText(int location, int length, const QString& replacement) {
  if (replacement.isEmpty()) return true;  // deleting is always allowed
  // The text the edit would leave is measured, so a paste cannot carry it past the limit.
  QString after = QString::fromStdString(text_);
  if (location < 0 || location > after.size()) return true;
  // The length is cut to what is left after the location. In a text of 10 units, an edit at 8 with
  // length 5 replaces the last 2.
  after.replace(location, std::min<int>(length, static_cast<int>(after.size()) - location), replacement);
  if (characterCount(after) <= kMaxCharacters) return true;
  // Told after the edit has been undone.
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, table_, [this, alive] {
    if (!alive.expired()) showAlert("提示", "您输入的字数过多", "知道了");
  });
  return false;
}

// Scrolling the table ends text entry.
void QKLSendNotificationController::didScroll(TableView&) {
  if (textView_ && textView_->hasFocus()) textView_->clearFocus();
}

void QKLSendNotificationController::addImageViewSelected() {
  if (textView_) textView_->clearFocus();
  // A desktop has no camera: the photo library is the one source.
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  std::weak_ptr<bool> alive = alive_;
  sheet->addAction({"相册", AlertActionStyle::kDefault, [this, alive] {
                      if (alive.expired()) return;
                      // Worked out when the action is chosen, from the photos held at that moment.
                      // With 3 photos held, the picker may return kMaxPhotos - 3 more.
                      const int64_t room = kMaxPhotos - static_cast<int64_t>(assets_.size());
                      ViewController* presenter =
                          navigationController() ? static_cast<ViewController*>(navigationController()) : this;
                      if (room <= 0) {
                        showPhotoLimitAlert(presenter, kMaxPhotos);
                        return;
                      }
                      // A picker from the services takes precedence; the file dialog is the
                      // fallback.
                      std::shared_ptr<PhotoPicker> picker = services_.photos;
                      if (!picker) picker = std::make_shared<FileDialogPhotoPicker>(view());
                      picker->pickPhotos(room, [this, alive, room](std::vector<std::filesystem::path> picked) {
                        if (alive.expired()) return;
                        // The list is cut down to the free room before it is added. The photos
                        // that fit are kept, and the alert about the limit follows after them.
                        const bool tooMany = keepFirstPhotos(picked, room);
                        addPhotos(picked);
                        if (tooMany) {
                          showPhotoLimitAlert(
                              navigationController() ? static_cast<ViewController*>(navigationController()) : this,
                              kMaxPhotos);
                        }
                      });
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
  ViewController* presenter = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
  presenter->presentViewController(sheet, true);
}

// Adds photos in the order given until the limit is reached, skipping a path that is already held.
// Duplicates are told by path alone, so picking a.jpg twice keeps one entry, while a copy under
// another name counts as a new photo.
void QKLSendNotificationController::addPhotos(const std::vector<std::filesystem::path>& photos) {
  for (const auto& photo : photos) {
    if (static_cast<int64_t>(assets_.size()) >= kMaxPhotos) break;
    if (std::find(assets_.begin(), assets_.end(), photo) == assets_.end()) assets_.push_back(photo);
  }
  refillStrip();
}

// The preview gets functions rather than a copy of the list, so its count and images follow
// assets_ while photos are removed. Once this screen is gone they answer with zero or an empty
// image.
void QKLSendNotificationController::addImageViewClicked(int64_t index) {
  NavigationController* navigation = navigationController();
  if (!navigation || index < 0 || index >= static_cast<int64_t>(assets_.size())) return;
  auto preview = PhotoCollectionPreviewController::instantiate();
  std::weak_ptr<bool> alive = alive_;
  preview->setTotalCount([this, alive]() -> int64_t { return alive.expired() ? 0 : static_cast<int64_t>(assets_.size()); });
  preview->setSelectedIndex(index);
  preview->setImageForIndex([this, alive](int64_t i) -> Image {
    if (alive.expired() || i < 0 || i >= static_cast<int64_t>(assets_.size())) return {};
    // Read from the picked file again, since the strip's thumbnails are small and cropped.
    const QImage image = readPickedPhoto(assets_[static_cast<size_t>(i)]);
    return image.isNull() ? Image() : Image::fromImage(image);
  });
  preview->setRemoveImageAtIndex([this, alive](int64_t i) {
    if (alive.expired() || i < 0 || i >= static_cast<int64_t>(assets_.size())) return;
    // Later photos move down by one: removing index 1 from a, b, c leaves a, c, and index 1 now
    // means c.
    assets_.erase(assets_.begin() + i);
    refillStrip();
  });
  navigation->pushViewController(preview, true);
}

// The strip's own delete request. The index refers to assets_, which holds because refillStrip()
// rebuilds the strip in the same order after each change.
void QKLSendNotificationController::addImageView(AddImageView&, int64_t deletedForIndex) {
  if (deletedForIndex < 0 || deletedForIndex >= static_cast<int64_t>(assets_.size())) return;
  assets_.erase(assets_.begin() + deletedForIndex);
  refillStrip();
}

// The text view is the freshest source; text_ stands in until the text row has been built.
std::string QKLSendNotificationController::currentText() const {
  return textView_ ? textView_->textString() : text_;
}

// Checks the receivers first, then the content, and stops with an alert at the first that is
// missing. A message needs text or at least one photo; text made up of blanks counts as empty
// after trimming.
void QKLSendNotificationController::send() {
  // Ignores further taps while a message is on its way; both an error and completion clear the
  // flag.
  if (sending_) return;
  const KindTexts& texts = textsOf(notificationType_);
  const auto chosen = viewModel_->selectedRecivers();
  if (!chosen || chosen->empty()) {
    showAlert("", texts.noReceiver, "确定");
    return;
  }
  const std::string text = QKLSendNotificationViewModel::trimmingString(currentText()).value_or("");
  if (text.empty() && assets_.empty()) {
    showAlert("", "您尚未输入任何内容", "确定");
    return;
  }
  // Recorded after the checks, so refused attempts are not counted. School notices have no event.
  if (texts.event) services_.models.record(texts.event);
  const bool on = parentsHelpSwitchBtn_ ? parentsHelpSwitchBtn_->isOn() : switchOn_;
  // Homework and class notices carry their classes in the message itself. For a school notice this
  // list is not used, and the view model is given just the notice and the photos.
  auto classInfos = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
  for (const auto& receiver : *chosen) {
    if (auto info = std::dynamic_pointer_cast<QKLClassInfo>(receiver)) classInfos->push_back(info);
  }
  // Captures the locals by reference, which holds because it is called right below and not kept.
  // The switch becomes 1 or 0 in the state of a notice but in the type of homework.
  const auto publish = [&]() -> Signal<bool> {
    if (notificationType_ == QKLSendNotificationViewModel::kSchoolNotice) {
      auto notice = std::make_shared<QKLSchoolNoticeFeed>();
      notice->setContent(text);
      notice->setState(on ? 1 : 0);
      return viewModel_->sendSchoolNotification(notice, assets_);
    }
    if (notificationType_ == QKLSendNotificationViewModel::kClassNotice) {
      auto notice = std::make_shared<QKLNoticeFeed>();
      notice->setContent(text);
      notice->setState(on ? 1 : 0);
      notice->setClassInfos(classInfos);
      return viewModel_->sendNotification(notice, assets_);
    }
    auto homework = std::make_shared<QKLHomework>();
    homework->setContent(text);
    homework->setType(on ? 1 : 0);
    homework->setClassInfos(classInfos);
    return viewModel_->sendHomework(homework, assets_);
  };
  Signal<bool> sending = publish();
  ProgressOverlay::showLoadingWithTip(QString::fromUtf8(texts.sending));
  // Set before subscribing, as is the overlay: a signal that ends at once would otherwise clear
  // the flag first and leave it set for good.
  sending_ = true;
  std::weak_ptr<bool> alive = alive_;
  subscriptions_ += sending.subscribe(
      [](const bool&) {},
      [this, alive](const Error& error) {
        if (alive.expired()) return;
        sending_ = false;
        // The staged copies are dropped, but the text and the picked photos stay, so the user can
        // try again.
        viewModel_->cleanUploadedFiles();
        ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
      },
      [this, alive] {
        if (alive.expired()) return;
        sending_ = false;
        ProgressOverlay::hide();
        // Must come before pop(), whose viewWillDisappear() would otherwise save the message just
        // sent as a draft.
        removeDraft();
        pop();
      });
}

// Pops only while this screen is on top. If another screen has been pushed over it, popping would
// close that one instead.
void QKLSendNotificationController::pop() {
  if (NavigationController* navigation = navigationController()) {
    if (navigation->topViewController().get() == this) navigation->popViewController(true);
  }
}

void QKLSendNotificationController::showAlert(const std::string& title, const std::string& message,
                                              const std::string& button, std::function<void()> dismissed) {
  auto alert = AlertController::alertController(title, message, AlertControllerStyle::kAlert);
  alert->addAction({button, AlertActionStyle::kDefault, std::move(dismissed)});
  // Presented from the navigation controller when there is one, otherwise from this screen.
  ViewController* presenter = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
  presenter->presentViewController(alert, true);
}

void QKLSendNotificationController::viewDidAppear(bool) { viewModel_->setActive(true); }

// Saves what is on the screen as the draft for this kind, unless removeDraft() has already run.
// With neither text nor photos left, the draft restored at the start is removed instead.
void QKLSendNotificationController::viewWillDisappear(bool) {
  if (isAfterSave_ || !drafts_) return;
  const std::string text = currentText();
  const int kind = static_cast<int>(notificationType_);
  if (text.empty() && assets_.empty()) {
    if (draft_) drafts_->removeDraftOfNotificationWithType(kind);
    return;
  }
  std::vector<std::string> urls;
  // Only the paths are stored, not the pictures, which is why restoreDraft() tests that each file
  // still exists.
  for (const auto& photo : assets_) urls.push_back(photo.string());
  drafts_->setDraftOfNotificationWithContent(QKLSendNotificationViewModel::trimmingString(text).value_or(""), urls, kind);
}

// Undoes the setActive(true) of viewDidAppear(), so the view model is active just while the screen
// shows.
void QKLSendNotificationController::viewDidDisappear(bool) { viewModel_->setActive(false); }

}  // namespace qkl
