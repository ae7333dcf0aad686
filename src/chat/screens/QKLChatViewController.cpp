/*
 * Runs one conversation: a message table above an input bar, with a login banner that slides over
 * the table's top. The view model holds the messages and the screen turns each into a cell through
 * a cached layout manager; the chat's channels announce changes, which reload the table and keep
 * or move its scroll position. The first page is held back from the table until it has its size,
 * so that it is laid out once, from the newest row. Reaching the top loads an older page, and one
 * flag keeps a second request from starting before the first is answered. The route values must be
 * set before the view loads, because the view model is created from them there. Keyboard tracking,
 * focus and the saved draft follow the screen's appearing and disappearing.
 */
#include "chat/screens/QKLChatViewController.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "chat/screens/QKLChatCells.h"
#include "chat/screens/QKLGroupInfoViewController.h"
#include "common/PhotoPicker.h"
#include "common/QNSystemLimitsHelper.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/Keyboard.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "common/screens/UIViewFindSubView.h"
#include "im/QKLChatManager.h"
#include "platform/DevicePermissions.h"
#include "platform/LinuxDevicePermissions.h"
#include "storage/DraftManager.h"
#include "ui/AlertController.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Strips spaces and tabs from both ends but keeps line breaks: "  a b\t" has its first kept
// character at 2 and its last at 4, which gives the 3 characters "a b". Text of blanks alone gives
// an empty string.
std::string trimmedOfBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

const QColor kBackground(0xf2, 0xf2, 0xf2);
constexpr const char* kFooterIdentifier = "QKLChatFooter";

}  // namespace

QKLChatTableView::QKLChatTableView(QWidget* parent) : TableView(TableViewStyle::kPlain, parent) {}

void QKLChatTableView::mousePressEvent(QMouseEvent* event) {
  // A tap on the messages closes the keyboard of the chat's input bar; the tap goes on.
  if (QWidget* root = parentWidget()) {
    // The input bar is the table's sibling, so it is looked up from their common parent.
    for (InputBar* bar : root->findChildren<InputBar*>()) {
      if (bar->textView()) bar->textView()->resignFirstResponder();
    }
  }
  TableView::mousePressEvent(event);
}

void QKLChatTableView::resizeEvent(QResizeEvent* event) {
  TableView::resizeEvent(event);
  // Runs a copy, so a callback that replaces itself through setResized does not destroy the
  // function being run.
  if (auto run = resized_) run();
}

QKLChatViewController::QKLChatViewController(ChatScreenServices services) : services_(std::move(services)) {}

QKLChatViewController::~QKLChatViewController() {
  *alive_ = false;
  // The keyboard handlers capture this and are bound to the view, which may live longer than the
  // screen.
  stopKeyboardTracking();
  // The loading header belongs to the table only while it is shown there; a history that never
  // needed it leaves it to this screen.
  if (loadingHistory_ && !loadingHistory_->parent()) delete loadingHistory_.data();
}

// The chatter may come as text or as a number, so 42 is stored as "42". Unknown names and values
// of another type leave the fields as they were.
void QKLChatViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "chatter") {
    if (const auto* text = std::get_if<std::string>(&value)) chatter_ = *text;
    if (const auto* number = std::get_if<int64_t>(&value)) chatter_ = std::to_string(*number);
  } else if (name == "isGroup") {
    if (const auto* flag = std::get_if<bool>(&value)) isGroup_ = *flag;
  }
}

void QKLChatViewController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(kBackground);
  tableView_ = new QKLChatTableView(root);
  tableView_->setBackgroundColor(kBackground);
  tableView_->setSeparatorsVisible(false);
  tableView_->setAllowsSelection(false);
  tableView_->setAccessibleName(QStringLiteral("消息"));
  tableView_->registerCell(QKLTextChatTableViewCell::kMineIdentifier,
                           [] { return new QKLTextChatTableViewCell(QKLTextChatTableViewCell::kMineIdentifier); });
  tableView_->registerCell(QKLTextChatTableViewCell::kOtherIdentifier,
                           [] { return new QKLTextChatTableViewCell(QKLTextChatTableViewCell::kOtherIdentifier); });
  tableView_->registerCell(QKLImageChatTableViewCell::kMineIdentifier,
                           [] { return new QKLImageChatTableViewCell(QKLImageChatTableViewCell::kMineIdentifier); });
  tableView_->registerCell(QKLImageChatTableViewCell::kOtherIdentifier,
                           [] { return new QKLImageChatTableViewCell(QKLImageChatTableViewCell::kOtherIdentifier); });
  tableView_->registerCell(QKLChatTimeTableViewCell::kIdentifier, [] { return new QKLChatTimeTableViewCell; });
  tableView_->registerCell(QKLChatUnsupportedTableViewCell::kIdentifier, [] { return new QKLChatUnsupportedTableViewCell; });
  // The plain cell under the empty identifier is what cellForRow asks for when a row has no layout
  // manager.
  tableView_->registerCell("", [] { return new TableViewCell(TableViewCellStyle::kDefault, ""); });
  // The space under the newest message is the conversation's own background.
  tableView_->registerHeaderFooter(kFooterIdentifier, [] {
    auto* footer = new TableViewHeaderFooterView(kFooterIdentifier);
    footer->setBackgroundColor(kBackground);
    return footer;
  });
  inputBar_ = new InputBar(root);
  // Made without a parent, because it becomes the table's header only while there are older
  // messages to load.
  loadingHistory_ = new View;
  loadingHistory_->resize(320, 36);
  loadingHistory_->setAccessibleName(QStringLiteral("正在加载更早的消息"));
  loadingHistoryActivity_ = new ActivityIndicatorView(ActivityIndicatorStyle::kGray, loadingHistory_);
  loadingHistory_->setLayoutBlock([this](View& header) {
    // Centres the 20 by 20 spinner: in a header of 320 by 36 it sits at x 150, y 8.
    if (loadingHistoryActivity_) loadingHistoryActivity_->setGeometry(header.width() / 2 - 10, header.height() / 2 - 10, 20, 20);
  });
  root->setLayoutBlock([this](View&) { layout(); });
  setView(root);
}

// Stacks the screen from the bottom up: keyboard space, input bar, then the table in what is left.
// With a root 600 high, a keyboard of 200 and a bar of 50, the bar starts at 350 and the table is
// 350 high. Called again whenever one of these heights or the banner's offset changes.
void QKLChatViewController::layout() {
  QWidget* root = view();
  if (!root || !tableView_ || !inputBar_) return;
  const int width = root->width();
  const int barTop = static_cast<int>(root->height() - bottomHeight_ - inputBarHeight_);
  // On a root too short for the bar and keyboard the table shrinks to nothing instead of taking a
  // negative height.
  tableView_->setGeometry(0, 0, width, std::max(0, barTop));
  inputBar_->setGeometry(0, barTop, width, static_cast<int>(inputBarHeight_));
  // The banner is made when it first comes down.
  if (reloginButton_ || topMargin_ > -kBannerHeight) {
    Button* banner = reloginButton();
    // topMargin_ runs from minus the banner's height, fully above the edge and hidden, to 0, fully
    // down. The banner covers the top of the table and does not push it down.
    banner->setGeometry(0, static_cast<int>(topMargin_), width, static_cast<int>(kBannerHeight));
    banner->setVisible(topMargin_ > -kBannerHeight);
    banner->raise();
  }
  if (loadingHistory_) loadingHistory_->resize(width, loadingHistory_->height());
}

void QKLChatViewController::viewDidLoad() {
  tableView_->setTableHeaderView(nullptr);
  const std::shared_ptr<QKLChatManager>& chat = services_.model.chat;
  if (chat) {
    // An empty value carries no news: the subscriptions made further down act only on a value that
    // is set.
    chat->messageChangedChannel().leadingTerminal().sendNext(std::nullopt);
    chat->messageWillSendChannel().leadingTerminal().sendNext(std::nullopt);
  }
  // One context is shared by the layout managers of all rows, so the resend and delete commands of
  // a bubble come back to this screen's view model.
  rowContext_ = std::make_shared<ChatRowContext>();
  rowContext_->loginUser = services_.model.loginUser;
  rowContext_->personWithUID = services_.groupInfo.personWithUID;
  rowContext_->adminAvatarURL = services_.adminAvatarURL;
  rowContext_->mayOpenImage = services_.mayOpenImage;
  std::weak_ptr<bool> alive = alive_;
  rowContext_->resend = [this, alive](const ImMessagePtr& message) {
    if (!alive.expired() && viewModel_) viewModel_->resendMessage(message);
  };
  rowContext_->remove = [this, alive](const ImMessagePtr& message) {
    if (!alive.expired() && viewModel_) viewModel_->removeMessage(message);
  };
  if (chat) {
    QKLChatViewModel::Services modelServices;
    modelServices.chat = chat;
    modelServices.addressBookHasGroups = services_.groupInfo.addressBookHasGroups;
    modelServices.fetchAddressBook = services_.groupInfo.fetchAddressBook;
    // Rows laid out before the book came named their senders by user id; their heights do not
    // depend on the name, so filling them again is enough.
    modelServices.addressBookFetched = [this, alive] {
      if (!alive.expired()) reload();
    };
    // Without a chat viewModel_ stays null, and the table methods then act as for a conversation
    // with no rows.
    viewModel_ = QKLChatViewModel::create(std::move(modelServices), chatter_, isGroup_);
  }
  if (isGroup_) {
    auto info = std::make_shared<BarButtonItem>();
    info->title = "群信息";
    info->imageName = "nav_group";
    info->action = [this, alive] {
      if (!alive.expired()) openGroupInfo();
    };
    navigationItem()->setRightBarButtonItem(info);
  } else {
    navigationItem()->setRightBarButtonItems({});
  }
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // The first page is in the model already: the first frame shows it from its newest row, under
  // the loading header when there is more, and the page's announcement finds nothing to change.
  // The table is told of the rows once it has its size, and lays them out there from the newest:
  // a table that has them before lays out its top rows on being sized, and then the newest.
  if (viewModel_ && !viewModel_->rows().empty()) {
    if (viewModel_->hasMore().value_or(false)) tableView_->setTableHeaderView(loadingHistory_);
    // Recorded although the table has not loaded them yet, so that messagesChanged can tell the
    // first page's own announcement from a real change.
    shownRows_ = currentRows();
  } else {
    // With no rows to hold back, the table may ask for its count right away.
    rowsAttached_ = true;
  }
  // The first resize attaches the held rows through scrollToBottom. Later ones keep the newest row
  // at the bottom until messagesChanged has set hasScollToBottom_; from then on a resize leaves
  // the scroll position to the table.
  tableView_->setResized([this, alive] {
    if (!alive.expired() && !hasScollToBottom_) scrollToBottom();
  });
  if (chat) {
    following_ += chat->messageWillSendChannel().followingTerminal().signal().subscribe(
        [this, alive](const std::optional<bool>& value) {
          // A message about to be sent reloads the table whatever the flag says; scrolling is left
          // to the other channel.
          if (!alive.expired() && value) reload();
        },
        [](const Error&) {}, {});
    following_ += chat->messageChangedChannel().followingTerminal().signal().subscribe(
        [this, alive](const std::optional<bool>& value) {
          // Here the flag's value matters: true asks for a scroll to the newest message.
          if (!alive.expired() && value) messagesChanged(*value);
        },
        [](const Error&) {}, {});
    following_ += chat->imHasLoginSignal().signal().subscribeNext([this, alive](const std::optional<bool>& login) {
      if (!alive.expired() && login) showLogin(*login);
    });
    // Puts the banner straight at its starting place, hidden when signed in and down when not; the
    // layout at the end of this method applies it.
    topMargin_ = chat->imHasLogin() ? -kBannerHeight : 0;
  }
  inputBar_->switchButton()->setAccessibleName(QStringLiteral("表情"));
  inputBar_->switchButton()->setTapAction([this, alive] {
    if (!alive.expired()) switchEmoji();
  });
  inputBar_->photoButton()->setTapAction([this, alive] {
    if (!alive.expired()) sendPhoto();
  });
  GrowingTextView* text = textView();
  text->setDelegate(this);
  text->internalTextView()->setAccessibleName(QStringLiteral("输入消息"));
  layout();
}

void QKLChatViewController::switchEmoji() {
  if (!inputBar_) return;
  GrowingTextView* text = textView();
  // Without focus in the field the flag is cleared first, so the toggle below always ends on the
  // emoji. With focus it switches between the two.
  if (text && !text->isFirstResponder()) inputBar_->setShowEmoji(false);
  inputBar_->setShowEmoji(!inputBar_->showEmoji());
}

void QKLChatViewController::sendPhoto() {
  GrowingTextView* text = textView();
  // Noted before the focus is given up, because restoreKeyboard reads it to decide whether the
  // keyboard should come back.
  isKeyboadOpenning_ = text && text->isFirstResponder();
  if (text) text->resignFirstResponder();
  std::shared_ptr<const DevicePermissions> permissions =
      services_.permissions ? services_.permissions : std::make_shared<LinuxDevicePermissions>();
  std::weak_ptr<bool> alive = alive_;
  // The alert may be wanted after the screen has gone, for instance from a sheet action; the weak
  // pointer then makes it do nothing.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto alert = [weakSelf](const std::string& title, const std::string& button, std::function<void()> onTap) {
    auto screen = weakSelf.lock();
    if (!screen) return;
    auto box = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
    box->addAction({button, AlertActionStyle::kCancel, std::move(onTap)});
    screen->presentViewController(box, true);
  };
  auto restoreKeyboard = [this, alive] {
    if (alive.expired() || !isKeyboadOpenning_) return;
    if (GrowingTextView* field = textView()) field->becomeFirstResponder();
  };
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  // The camera check decides before anything shows: this device may have none.
  if (permissions->authorizationStatus(DeviceResource::kCamera) != AuthorizationStatus::kNotAvailable) {
    sheet->addAction({"拍照", AlertActionStyle::kDefault, [permissions, alert, restoreKeyboard] {
                        QNSystemLimitsHelper limits(permissions, alert);
                        bool allowed = false;
                        // The camera is asked for only once the photo library has been allowed, so
                        // a refusal there ends the chain.
                        limits.canAccessAssetLibrary(&allowed);
                        // No capture source opens on this desktop: the helper says what stands in the way.
                        if (allowed) limits.canAccessAssetCamera(&allowed);
                        restoreKeyboard();
                      }});
  }
  sheet->addAction({"从相册选取", AlertActionStyle::kDefault, [this, alive, permissions, alert, restoreKeyboard] {
                      if (alive.expired()) return;
                      std::shared_ptr<PhotoPicker> picker =
                          services_.picker ? services_.picker : std::make_shared<FileDialogPhotoPicker>(view());
                      picker->pickPhotos(kMaxPickedPhotos, [this, alive, restoreKeyboard](std::vector<std::filesystem::path> files) {
                        if (alive.expired()) return;
                        // An empty choice counts as a cancel, so the keyboard returns if it was up
                        // before the sheet.
                        if (files.empty()) {
                          restoreKeyboard();
                          return;
                        }
                        sendPickedPhotos(files);
                      });
                      QNSystemLimitsHelper(permissions, alert).canAccessAssetLibrary(nullptr);
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, restoreKeyboard});
  presentViewController(sheet, true);
}

// Sends the picked files one by one, in the order picked. The limit is applied before any file is
// read, so one that cannot be decoded still uses up a place, and it is skipped without stopping
// the rest.
void QKLChatViewController::sendPickedPhotos(const std::vector<std::filesystem::path>& files) {
  if (!viewModel_) return;
  const size_t count = std::min(files.size(), static_cast<size_t>(kMaxPickedPhotos));
  for (size_t i = 0; i < count; ++i) {
    QImageReader reader(QString::fromStdString(files[i].string()));
    // Turns the pixels as the file's orientation tag says, so that the sides measured below are
    // those of the picture as seen.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) continue;
    if (image.width() > kMaxPhotoSide || image.height() > kMaxPhotoSide) {
      // Fits the picture into a square of the largest side and keeps its shape: with a limit of
      // 1000, one of 4000 by 2000 becomes 1000 by 500. Smaller pictures are not enlarged.
      image = image.scaled(kMaxPhotoSide, kMaxPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Encoded in memory after a change to RGB888, since JPEG has no alpha channel. A failed
    // encoding skips this picture alone.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Kept near its source: the chat client encodes the picture it sends at its own quality.
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 95)) continue;
    // The length is passed along because JPEG data holds zero bytes, at which a plain C string
    // would end.
    viewModel_->sendImage(std::string(jpeg.constData(), static_cast<size_t>(jpeg.size())));
  }
}

void QKLChatViewController::openGroupInfo() {
  if (!isGroup_) return;
  if (services_.model.statistic) services_.model.statistic("60000_01", {});
  auto screen = services_.instantiate("QKLGroupInfoViewController");
  if (!screen) return;
  // The known class is filled through its setters; any other screen that takes route values gets
  // the same title and id by name. Both happen before the push, so the screen has them when its
  // view loads.
  if (auto* info = dynamic_cast<QKLGroupInfoViewController*>(screen.get())) {
    info->setGroupTitle(title());
    info->setGroupId(chatter_);
  } else if (auto* routed = dynamic_cast<RouteTarget*>(screen.get())) {
    routed->setRouteValue("groupTitle", RouteValue(title()));
    routed->setRouteValue("groupId", RouteValue(chatter_));
  }
  screen->setHidesBottomBarWhenPushed(true);
  if (navigationController()) navigationController()->pushViewController(screen, true);
}

// Makes the banner on first use and returns the same one afterwards. Before the view is loaded
// there is no root to hold it and the result is null, which showLogin checks for.
Button* QKLChatViewController::reloginButton() {
  QWidget* root = tableView_ ? tableView_->parentWidget() : nullptr;
  if (!reloginButton_ && root) {
    reloginButton_ = new Button(root);
    reloginButton_->setTitle(kReloginTitle);
    reloginButton_->setTitleFont(systemFont(14));
    reloginButton_->setTitleColor(QColor(0x99, 0x66, 0x00));
    reloginButton_->setBackgroundColor(QColor(0xff, 0xf5, 0xd6));
    reloginButton_->setTapAction([this] { relogin(); });
    // Stays hidden until layout finds the banner at least partly below the top edge.
    reloginButton_->setVisible(false);
  }
  return reloginButton_;
}

// Slides the banner up after a login and down after a loss of it. The title changes at once, so
// the success text can be read while the banner leaves.
void QKLChatViewController::showLogin(bool loggedIn) {
  if (!reloginButton()) return;
  reloginButton_->setTitle(loggedIn ? kLoggedInTitle : kReloginTitle);
  // A newer outcome takes the banner from where the slide before it left it.
  if (bannerAnimation_) {
    // Disconnected before it is stopped, so the old slide can no longer move the banner or reset
    // the title under the new one.
    bannerAnimation_->disconnect(reloginButton_);
    bannerAnimation_->stop();
  }
  // Starts from the present offset, not from an end: a slide broken off at -10 on its way up comes
  // down from -10, without a jump.
  const double from = topMargin_;
  const double to = loggedIn ? -kBannerHeight : 0;
  // The button owns the animation and is also the context of its handlers, so both end with the
  // button.
  auto* animation = new QVariantAnimation(reloginButton_);
  bannerAnimation_ = animation;
  animation->setDuration(kBannerAnimationMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  std::weak_ptr<bool> alive = alive_;
  QObject::connect(animation, &QVariantAnimation::valueChanged, reloginButton_, [this, alive, from, to](const QVariant& value) {
    if (alive.expired()) return;
    // Linear between the two ends: for a banner 40 high coming down, from is -40 and to is 0, so
    // halfway the offset is -20.
    topMargin_ = from + (to - from) * value.toDouble();
    layout();
  });
  QObject::connect(animation, &QVariantAnimation::finished, reloginButton_, [this, alive, to] {
    if (alive.expired()) return;
    topMargin_ = to;
    layout();
    // The banner keeps the failure text for its next appearance.
    if (reloginButton_) reloginButton_->setTitle(kReloginTitle);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QVariantAnimation* QKLChatViewController::bannerAnimation() const {
  // A stopped animation lives on until its deferred deletion, so the state is checked as well as
  // the pointer.
  return bannerAnimation_ && bannerAnimation_->state() != QAbstractAnimation::Stopped ? bannerAnimation_.data() : nullptr;
}

// Starts the login without waiting for it. The outcome comes back through the login signal, and
// showLogin then replaces this title.
void QKLChatViewController::relogin() {
  if (reloginButton_) reloginButton_->setTitle(kLoggingInTitle);
  if (services_.model.chat) services_.model.chat->asyncLogin();
}

// Lets numberOfRows report the real count from now on. True is returned on the first call only,
// which tells scrollToBottom that the table must load its rows and not merely scroll.
bool QKLChatViewController::attachRows() {
  if (rowsAttached_) return false;
  rowsAttached_ = true;
  return true;
}

// Loads the table anew from the view model. The offset is a function because its caller measures
// it with rectForRow, which needs the new rows; without one the table is reloaded plainly.
void QKLChatViewController::reload(const std::function<QPointF()>& offset) {
  if (!tableView_ || !viewModel_) return;
  attachRows();
  // Managers stay with their messages so that each row is laid out once. Each holds its message,
  // so no other message takes its key while it is kept; those of rows gone are let go only once
  // they are many, so that a reload does not walk every row.
  const auto& rows = viewModel_->rows();
  // With 100 rows, nothing is dropped until the managers number more than 100 plus the spare
  // allowance. After that only those of present rows are kept.
  if (managers_.size() > rows.size() + kSpareManagers) {
    std::unordered_map<const ImMessage*, std::shared_ptr<QKLChatCellLayoutManager>> kept;
    kept.reserve(rows.size());
    for (const auto& message : rows) {
      auto found = managers_.find(message.get());
      if (found != managers_.end() && found->second->message() == message) kept.emplace(found->first, found->second);
    }
    managers_ = std::move(kept);
  }
  if (offset) {
    tableView_->reloadData(offset);
  } else {
    tableView_->reloadData();
  }
  // Taken after the load, so that the next announcement is compared with what the table really
  // shows.
  shownRows_ = currentRows();
}

// The addresses serve as identities, in table order: two lists are equal when they hold the same
// message objects in the same places.
std::vector<const ImMessage*> QKLChatViewController::currentRows() const {
  std::vector<const ImMessage*> shown;
  if (!viewModel_) return shown;
  shown.reserve(viewModel_->rows().size());
  for (const auto& row : viewModel_->rows()) shown.push_back(row.get());
  return shown;
}

// Brings the table in line with the view model in a fixed order: header, rows, end of the loading
// state, then scrolling. The header comes first because its height is part of the offset worked
// out for an older page.
void QKLChatViewController::messagesChanged(bool scrollToNewest) {
  if (!tableView_ || !viewModel_) return;
  // Set again, the same header would have the table measure every row once more.
  QWidget* header = viewModel_->hasMore().value_or(false) ? loadingHistory_.data() : nullptr;
  if (tableView_->tableHeaderView() != header) tableView_->setTableHeaderView(header);
  // A page that brought no rows (the first, shown already, or an empty last one) leaves the
  // table's cells as they are. An older page keeps the rows shown where they were: the table is
  // laid out once, there.
  const bool unchanged = !scrollToNewest && shownRows_ == currentRows();
  const int rows = static_cast<int>(viewModel_->rows().size());
  const int64_t before = viewModel_->preMessageCount();
  // An older page is one that added rows without a request to scroll, after the chat first reached
  // its bottom. Every other change takes the plain reload.
  const bool olderPage = !unchanged && !scrollToNewest && hasScollToBottom_ && before < rows && rows > 0;
  if (olderPage) {
    reload([this, rows, before] {
      const int added = static_cast<int>(rows - before);
      // If 20 rows became 35, the row that was first is now at index 15. The limit to the last row
      // covers a previous count of 0, where the index would fall one past the end.
      const QRectF rect = tableView_->rectForRow(IndexPath{0, std::min(added, rows - 1)});
      const double header = tableView_->tableHeaderView() ? tableView_->tableHeaderView()->height() : 0;
      // Puts that row back where it stood at offset 0, just under the header. With a header of 36
      // and the row now at 1236, the offset is 1200 and the row again appears 36 below the top.
      return QPointF(rect.x(), std::max(0.0, rect.y() - header));
    });
  } else if (!unchanged) {
    reload();
  }
  if (loadingHistoryActivity_) loadingHistoryActivity_->stopAnimating();
  // Cleared after the reload, so that scrolling caused by it cannot ask for another page, and
  // cleared even when no rows came, or didScroll would stay blocked.
  loadingMore_ = false;
  if (scrollToNewest || !hasScollToBottom_) {
    scrollToBottom();
    // From here on resizes stop forcing the bottom and didScroll may load older pages.
    hasScollToBottom_ = true;
  }
}

void QKLChatViewController::scrollToBottom() {
  if (!tableView_ || !viewModel_ || viewModel_->rows().empty()) return;
  if (attachRows()) {
    // The rows laid out once, where the newest ends the table.
    tableView_->reloadData([this] {
      const int last = static_cast<int>(viewModel_->rows().size()) - 1;
      // Last row's bottom at 1500 in a viewport of 600 gives an offset of 900. A chat shorter than
      // the viewport gives a negative number, which becomes 0.
      return QPointF(0, std::max(0.0, tableView_->rectForRow(IndexPath{0, last}).bottom() - tableView_->viewport()->height()));
    });
    return;
  }
  tableView_->scrollToRow(IndexPath{0, static_cast<int>(viewModel_->rows().size()) - 1}, TableViewScrollPosition::kBottom, false);
}

// Finds or makes the layout manager of a row; both the height and the cell come from it, so they
// agree. Returns null for a row outside the list, and the callers then use a height of 0 or the
// plain cell.
std::shared_ptr<QKLChatCellLayoutManager> QKLChatViewController::managerForRow(int row) {
  if (!viewModel_ || row < 0 || row >= static_cast<int>(viewModel_->rows().size())) return nullptr;
  const ImMessagePtr& message = viewModel_->rows()[static_cast<size_t>(row)];
  // The lookup inserts an empty entry for a message not seen before, and the check below fills it.
  // The key is the message's address, so a row keeps its manager when older rows push it down.
  auto& manager = managers_[message.get()];
  if (!manager || manager->message() != message) {
    // Time markers are rows of the same list but belong to no sender, so they are laid out as in a
    // one-to-one chat even in a group.
    manager = std::make_shared<QKLChatCellLayoutManager>(message, message->messageId == QKLChatViewModel::kTimeMarkerId ? false : isGroup_,
                                                         rowContext_);
  }
  manager->setParentController(this);
  manager->layoutWithContainer(view());
  return manager;
}

int QKLChatViewController::numberOfRows(TableView&, int) {
  // Reports no rows until they are attached, which keeps the table from laying out the top of the
  // history before it has its size.
  return viewModel_ && rowsAttached_ ? static_cast<int>(viewModel_->rows().size()) : 0;
}

double QKLChatViewController::heightForRow(TableView&, const IndexPath& indexPath) {
  auto manager = managerForRow(indexPath.row);
  // A manager covers a single message, so it is asked for its own row 0 whatever the table's row
  // is.
  return manager ? manager->heightForRow(0) : 0;
}

TableViewHeaderFooterView* QKLChatViewController::viewForFooter(TableView& table, int) {
  return table.dequeueReusableHeaderFooterView(kFooterIdentifier);
}

TableViewCell* QKLChatViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto manager = managerForRow(indexPath.row);
  const std::string identifier = manager ? manager->identifierForRow(0) : "";
  // The identifier must be one registered in loadView, where the two sides of text and image
  // bubbles have their own.
  TableViewCell* cell = table.dequeueReusableCell(identifier);
  if (manager) manager->configCell(cell, 0, &table);
  // The block is set on every fill because a reused cell may have served another row.
  if (auto* text = qobject_cast<QKLTextChatTableViewCell*>(cell)) {
    // The menu takes the focus; the keyboard comes back when it closes.
    text->setLongPressedBlock([](QKLTextChatTableViewCell* pressed) { pressed->setFocus(); });
  } else if (auto* image = qobject_cast<QKLImageChatTableViewCell*>(cell)) {
    // An image bubble takes the focus before its menu in the same way as a text bubble.
    image->setLongPressedBlock([](QKLImageChatTableViewCell* pressed) { pressed->setFocus(); });
  }
  return cell;
}

void QKLChatViewController::didScroll(TableView& table) {
  // Until the chat has first been brought to its bottom, an offset of 0 only means that the table
  // is new, not that the user scrolled up.
  if (!viewModel_ || !hasScollToBottom_ || loadingMore_) return;
  if (table.contentOffset().y() > 0 || !viewModel_->hasMore().value_or(false)) return;
  // Set before the request, since more scroll events can arrive while the page is on its way.
  // messagesChanged clears it.
  loadingMore_ = true;
  if (loadingHistoryActivity_) loadingHistoryActivity_->startAnimating();
  viewModel_->loadMoreMessages();
}

bool QKLChatViewController::shouldChangeText(GrowingTextView&, int, int, const QString& replacement) {
  // Only a change that is exactly one line break, as from the Return key, sends. A pasted text
  // with line breaks inside it goes into the field. Refusing the change keeps the break out of the
  // field that send has just emptied.
  if (replacement == QStringLiteral("\n")) {
    send();
    return false;
  }
  return true;
}

void QKLChatViewController::willChangeHeight(GrowingTextView&, double height) {
  // The bar is 10 higher than its text, so a field of 34 makes a bar of 44. The layout then takes
  // the difference from the table, and the bar grows upwards.
  inputBarHeight_ = height + 10;
  layout();
}

void QKLChatViewController::send() {
  GrowingTextView* text = textView();
  if (!text) return;
  const std::string typed = text->text();
  // Trimming only decides whether there is anything to send; the text goes out as typed, blanks at
  // its ends included. A field of spaces and tabs alone is emptied without sending.
  if (!trimmedOfBlanks(typed).empty() && viewModel_) {
    viewModel_->sendTextMessage(typed);
    // A sent text is no longer a draft; left in the store, it would be put back into the field on
    // the next appearance.
    if (services_.model.drafts) services_.model.drafts->removeDraftOfChatter(chatter_);
  }
  text->setText("");
}

void QKLChatViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Tracking starts before the field can take the focus, so the keyboard this brings up is already
  // seen by the handlers.
  startKeyboardTracking();
  GrowingTextView* text = textView();
  if (!text) return;
  // Brings the keyboard back if it was up when the screen was left or the photo sheet was opened.
  if (isKeyboadOpenning_) text->becomeFirstResponder();
  if (services_.model.drafts) {
    const std::string draft = services_.model.drafts->getDraftOfChatter(chatter_).value_or("");
    if (!draft.empty()) {
      // A stored draft takes the focus even if the keyboard was down before, and it replaces what
      // the field holds.
      text->becomeFirstResponder();
      text->setText(draft);
    }
  }
}

void QKLChatViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  GrowingTextView* text = textView();
  if (text && services_.model.drafts) {
    // Drafts are stored without blanks at their ends, so a field with only spaces counts as empty
    // and clears an older draft. The store is asked first, so nothing is removed when there was no
    // draft.
    const std::string draft = trimmedOfBlanks(text->text());
    if (!draft.empty()) {
      services_.model.drafts->setDraft(draft, chatter_);
    } else if (!services_.model.drafts->getDraftOfChatter(chatter_).value_or("").empty()) {
      services_.model.drafts->removeDraftOfChatter(chatter_);
    }
  }
  // Read before the focus is given up, as it would be false afterwards; viewDidAppear uses it on
  // the way back.
  isKeyboadOpenning_ = text && text->isFirstResponder();
  if (text) text->resignFirstResponder();
  // Stopped last, so that a hide notice caused by giving up the focus can still bring the input
  // bar down.
  stopKeyboardTracking();
}

void QKLChatViewController::startKeyboardTracking() {
  // Ends earlier connections first, so that repeated appearances do not leave two handlers for one
  // keyboard.
  stopKeyboardTracking();
  keyboardShow_ = QObject::connect(&Keyboard::shared(), &Keyboard::willShow, view(), [this](QRectF endFrame) {
    QWidget* root = view();
    // The keyboard's frame is in window coordinates and is mapped into the root. If its top falls
    // at 400 in a root 600 high, the bar rises by 200; a keyboard wholly below the view would give
    // a negative height, which becomes 0.
    const double top = root->mapFrom(root->window(), endFrame.topLeft().toPoint()).y();
    bottomHeight_ = std::max(0.0, root->height() - top);
    layout();
    std::weak_ptr<bool> alive = alive_;
    // Scrolls a moment after the layout, once the table has its smaller height. The root is the
    // timer's context, so the call is dropped if the view goes first.
    QTimer::singleShot(10, root, [this, alive] {
      if (!alive.expired()) scrollToBottom();
    });
  });
  keyboardHide_ = QObject::connect(&Keyboard::shared(), &Keyboard::willHide, view(), [this] {
    bottomHeight_ = 0;
    layout();
  });
}

// May be called at any time and more than once: disconnecting a connection that was not made or
// has already ended does nothing.
void QKLChatViewController::stopKeyboardTracking() {
  QObject::disconnect(keyboardShow_);
  QObject::disconnect(keyboardHide_);
}

}  // namespace qkl
