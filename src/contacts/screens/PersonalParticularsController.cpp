/*
 * Fetches a user's profile by id and shows it in a grouped table. While the view model has no
 * profile the table has no rows; when the request completes, the header and footer are built from
 * the profile and the table is reloaded. Rows, buttons and taps read the profile and the two
 * permissions from the view model rather than from copies kept here. Chat, call and album taps
 * leave through the services.
 */
#include "contacts/screens/PersonalParticularsController.h"

#include "common/RouteValue.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "contacts/ContactRows.h"
#include "contacts/screens/ContactAlbumCell.h"
#include "contacts/screens/PersonalFooterView.h"
#include "foundation/ErrorReason.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

// Unknown names and values of another type are ignored: a userId sent as text leaves userId_
// unchanged. The id has to arrive before viewDidLoad, which reads it for the request.
void PersonalParticularsController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "userId" && std::holds_alternative<int64_t>(value)) userId_ = std::get<int64_t>(value);
  if (name == "isSingleChat" && std::holds_alternative<bool>(value)) isSingleChat_ = std::get<bool>(value);
}

// cellForRow casts the kRecordIdentifier cell without a check, so that identifier must stay bound
// to ContactAlbumCell.
void PersonalParticularsController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->registerCell(kPhoneIdentifier, [] { return new TableViewCell(TableViewCellStyle::kValue1, kPhoneIdentifier); });
  table_->registerCell(kRecordIdentifier, [] { return new ContactAlbumCell(kRecordIdentifier); });
  setView(table_);
}

void PersonalParticularsController::viewDidLoad() {
  setTitle("个人资料");
  // Made before the data source is set, because the row methods read it as soon as the table asks.
  viewModel_ = std::make_shared<PersonalParticularsViewModel>(services_.sender, services_.loginUser);
  table_->setSeparatorColor(colorWithRGB(0xDDDDDD));
  table_->setDataSource(this);
  table_->setDelegate(this);
  if (!viewModel_->userProfileInfo()) showTipLoading(table_);
  // The emitted value is ignored, since the view model holds the profile; drawing waits for
  // completion. The callbacks capture this, so the subscription is kept in fetching_.
  fetching_ += viewModel_->getUserInfoWithUserID(userId_).subscribe(
      [](const auto&) {},
      [this](const Error& error) {
        // The table may have been destroyed before the answer came.
        if (!table_) return;
        dismissTip(table_);
        // The error text appears only when there is no profile to show; one already held by the
        // view model stays in place.
        if (!viewModel_->userProfileInfo()) showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [this] {
        if (!table_) return;
        dismissTip(table_);
        if (!viewModel_->userProfileInfo()) return;
        setHeaderAndFooterView();
        table_->reloadData();
      });
}

void PersonalParticularsController::viewDidAppear(bool) { viewModel_->setActive(true); }

void PersonalParticularsController::viewDidDisappear(bool) { viewModel_->setActive(false); }

// Null before viewDidLoad, before a profile is there, and when the profile carries no person.
std::shared_ptr<QKLPerson> PersonalParticularsController::person() const {
  // The conditional yields a temporary shared_ptr, and binding it to a const reference keeps it
  // alive until the method returns.
  const auto& info = viewModel_ ? viewModel_->userProfileInfo() : nullptr;
  return info ? info->person() : nullptr;
}

// Reads the profile of the moment, so it has to run after the profile arrives; without a person it
// changes nothing.
void PersonalParticularsController::setHeaderAndFooterView() {
  std::shared_ptr<QKLPerson> shown = person();
  if (!shown) return;
  auto* header = new View();
  header->setBackgroundColor(Qt::white);
  avatar_ = new ImageView(header);
  avatar_->setGeometry(15, 15, 60, 60);
  avatar_->setCornerRadius(30);
  nameLabel_ = new Label(shown->name().value_or(""), header);
  nameLabel_->setTextFont(boldSystemFont(17));
  schoolLabel_ = new Label(shown->note().value_or(""), header);
  schoolLabel_->setTextFont(systemFont(13));
  schoolLabel_->setTextColor(colorWithRGB(0x999999));
  // The labels run from x 90 to 15 before the right edge: a width of 375 gives 270, and anything
  // below 105 gives 0.
  header->setLayoutBlock([this](View& view) {
    if (nameLabel_) nameLabel_->setGeometry(90, 22, std::max(0, view.width() - 105), 22);
    if (schoolLabel_) schoolLabel_->setGeometry(90, 50, std::max(0, view.width() - 105), 18);
  });
  header->resize(table_->width(), 90);
  header_ = header;
  table_->setTableHeaderView(header);
  const std::string avatar = shown->avatarUrl().value_or("");
  // Loads the thumbnail address where one can be derived, else the original one.
  qkl_setImageWithURL(*avatar_, thumbnailUrlWithOriginUrl(*avatar_, avatar).value_or(avatar), Image::named("avatar_default"));

  // With neither action allowed no footer is made, so footer_ may be null even after the profile
  // is shown.
  if (!viewModel_->haveChatFeature() && !viewModel_->haveCallFeature()) return;
  footer_ = new PersonalFooterView(viewModel_->haveChatFeature(), viewModel_->haveCallFeature());
  footer_->resize(table_->width(), footer_->preferredHeight());
  if (footer_->chatButton()) footer_->chatButton()->setTapAction([this] { chat(); });
  if (footer_->callButton()) footer_->callButton()->setTapAction([this] { call(); });
  table_->setTableFooterView(footer_);
}

// Either view may still be missing, as both wait for the profile. The header keeps its 90; the
// footer is 81 high with one button and 140 with two.
void PersonalParticularsController::viewDidLayoutSubviews() {
  if (header_) header_->resize(table_->width(), header_->height());
  if (footer_) footer_->resize(table_->width(), footer_->preferredHeight());
}

// Tries three ways in order: back to the chat below on the stack, the openChat service, then a
// chat pushed here. The event is recorded for the last two only.
void PersonalParticularsController::chat() {
  if (isSingleChat_) {
    if (navigationController()) navigationController()->popViewController(true);
    return;
  }
  services_.record("50000_01");
  if (auto person = this->person(); person && services_.openChat &&
                                    services_.openChat(this, std::to_string(person->userId()), person->name().value_or(""))) {
    return;
  }
  if (auto chat = services_.instantiate("QKLChatViewController")) {
    if (auto person = this->person()) {
      // The update page may come back in place of the chat; the cast keeps route values to screens
      // that take them.
      if (auto* routed = dynamic_cast<RouteTarget*>(chat.get())) {
        routed->setRouteValue("chatter", RouteValue(std::to_string(person->userId())));
        routed->setRouteValue("isGroup", RouteValue(false));
      }
      chat->setTitle(person->name().value_or(""));
    }
    chat->setHidesBottomBarWhenPushed(true);
    if (navigationController()) navigationController()->pushViewController(chat, true);
  }
}

// Passes true, so dial also records the call when `calls` is set and the number can be dialled.
void PersonalParticularsController::call() {
  services_.record("50000_02");
  services_.dial(person(), true);
}

// Returning 0 without a profile also keeps cellForRow from running, which reads the profile
// without a test. The album row is there for every profile; the phone row comes before it only
// when calls are allowed.
int PersonalParticularsController::numberOfRows(TableView&, int) {
  if (!viewModel_ || !viewModel_->userProfileInfo()) return 0;
  return viewModel_->haveCallFeature() ? 2 : 1;
}

// With calls allowed the heights are 44 and 72; otherwise row 0 is the album and gets 72.
double PersonalParticularsController::heightForRow(TableView&, const IndexPath& indexPath) {
  return isPhoneRow(indexPath) ? 44 : 72;
}

TableViewCell* PersonalParticularsController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (isPhoneRow(indexPath)) {
    TableViewCell* cell = table.dequeueReusableCell(kPhoneIdentifier);
    cell->textLabel()->setText(std::string("电话"));
    cell->detailTextLabel()->setText(person()->tel().value_or(""));
    cell->setSelectionStyle(TableViewCellSelectionStyle::kNone);
    return cell;
  }
  auto* cell = static_cast<ContactAlbumCell*>(table.dequeueReusableCell(kRecordIdentifier));
  const auto& photos = viewModel_->userProfileInfo()->photoUrls();
  // A profile without a photo list is drawn as one with an empty list, so the album row still
  // appears.
  cell->showPhotos(albumSlots(photos ? *photos : std::vector<std::string>(), ContactAlbumCell::kImageCount), true);
  return cell;
}

// Row 0 is inert only while it is the phone row; without call permission the same index opens the
// album.
void PersonalParticularsController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  if (isPhoneRow(indexPath)) {
    table.deselectRow(indexPath, false);
    return;
  }
  table.deselectRow(indexPath, true);
  // The album of the user's posts belongs to the class circle's screens.
  if (auto album = services_.instantiate("QKLMyPostsController")) {
    if (auto* routed = dynamic_cast<RouteTarget*>(album.get())) {
      const std::shared_ptr<QKLPerson> shown = person();
      // Falls back to the id the screen was opened with when the profile has no person.
      routed->setRouteValue("userId", RouteValue(shown ? shown->userId() : userId_));
      if (shown && shown->name()) routed->setRouteValue("nickName", RouteValue(*shown->name()));
      if (shown && shown->avatarUrl()) routed->setRouteValue("avatarURL", RouteValue(*shown->avatarUrl()));
    }
    if (navigationController()) navigationController()->pushViewController(album, true);
  }
}

}  // namespace qkl
