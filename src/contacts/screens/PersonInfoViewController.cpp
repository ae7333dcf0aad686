/*
 * Builds a contact's details as a grouped table with a header, two fixed rows and a footer of
 * buttons. viewDidLoad settles person_ and user_id_ first, because the header, the buttons, the
 * album fetch and the rows all read them. The album photos arrive later: they land in the view
 * model, and a table reload makes cellForRow draw them. The viewer's role is asked from the
 * services at each use and decides on the number row and the call button.
 */
#include "contacts/screens/PersonInfoViewController.h"

#include "common/RouteValue.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/UIImageSugar.h"
#include "contacts/ContactRows.h"
#include "contacts/screens/ContactAlbumCell.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

// Both factories have to be in place before viewDidLoad sets the data source. cellForRow casts the
// kRecordIdentifier cell without a check, so that identifier must stay bound to ContactAlbumCell.
void PersonInfoViewController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->registerCell(kContactIdentifier, [] { return new TableViewCell(TableViewCellStyle::kValue1, kContactIdentifier); });
  table_->registerCell(kRecordIdentifier, [] { return new ContactAlbumCell(kRecordIdentifier); });
  setView(table_);
}

// Role 1 counts as teacher. With nobody signed in the answer is false, so the number and the call
// button stay hidden.
bool PersonInfoViewController::viewerIsTeacher() const {
  std::shared_ptr<QKLUserInfo> me = services_.me();
  return me && me->role() == 1;
}

void PersonInfoViewController::viewDidLoad() {
  setTitle("详细资料");
  viewModel_ = std::make_shared<PersonInfoViewModel>(services_.sender);
  // A person handed in wins, and its id overwrites user_id_, which the own-page check below
  // compares. With only an id the address book is asked; person_ may still be null afterwards, so
  // later reads test it and fall back to empty text or user_id_.
  if (person_) {
    user_id_ = person_->userId();
  } else if (user_id_ != 0 && services_.addressBook) {
    person_ = services_.addressBook->personWithUID(user_id_);
  }
  table_->setBackgroundColor(colorWithRGB(0xF0F0F0));
  table_->setDataSource(this);
  table_->setDelegate(this);

  auto* header = new View();
  header->setBackgroundColor(Qt::white);
  headImg_ = new ImageView(header);
  headImg_->setGeometry(15, 15, 60, 60);
  headImg_->setCornerRadius(30);
  userNameLab_ = new Label(person_ ? person_->name().value_or("") : std::string(), header);
  userNameLab_->setTextFont(boldSystemFont(17));
  classNameLab_ = new Label(person_ ? person_->note().value_or("") : std::string(), header);
  classNameLab_->setTextFont(systemFont(13));
  classNameLab_->setTextColor(colorWithRGB(0x999999));
  // The texts start at x 90 and end 15 before the right edge: a width of 320 gives 215. The floor
  // of 0 keeps the width from going negative while the table is still narrow.
  header->setLayoutBlock([this](View& view) {
    userNameLab_->setGeometry(90, 22, std::max(0, view.width() - 105), 22);
    classNameLab_->setGeometry(90, 50, std::max(0, view.width() - 105), 18);
  });
  header->resize(table_->width(), 90);
  header_ = header;
  table_->setTableHeaderView(header);
  headImg_->setImageURL(person_ ? person_->avatarUrl().value_or("") : std::string(), Image::named("avatar_default"));

  auto* footer = new View();
  footer->setBackgroundColor(Qt::transparent);
  sendMsgBtn_ = new Button(footer);
  sendMsgBtn_->setBackgroundImage(stretchableImageNamed("btn_bg"));
  sendMsgBtn_->setCornerRadius(2.5);
  sendMsgBtn_->setTitle("发消息");
  sendMsgBtn_->setTitleColor(Qt::white);
  callPhoneBtn_ = new Button(footer);
  callPhoneBtn_->setBackgroundImage(pixelImage(colorWithRGB(0xFFFFFF)));
  callPhoneBtn_->setCornerRadius(2.5);
  callPhoneBtn_->setTitle("打电话");
  callPhoneBtn_->setTitleColor(colorWithRGB(0x393939));
  // Hidden buttons take no slot. With both shown they sit at y 22 and 81, that is 44 of button and
  // 15 of gap apart.
  footer->setLayoutBlock([this](View& view) {
    int y = 22;
    for (Button* button : {sendMsgBtn_, callPhoneBtn_}) {
      if (button->isHidden()) continue;
      button->setGeometry(15, y, std::max(0, view.width() - 30), 44);
      y += 59;
    }
  });
  std::shared_ptr<QKLUserInfo> me = services_.me();
  // On the viewer's own page both buttons are hidden and no actions are wired. This relies on
  // user_id_ having been taken from person_ above.
  if (me && me->userId() == user_id_) {
    sendMsgBtn_->hide();
    callPhoneBtn_->hide();
  } else {
    callPhoneBtn_->setTapAction([this] {
      services_.record("50000_02");
      // The tap is reported as an event, but false keeps the call itself out of `calls`.
      services_.dial(person_, false);
    });
    sendMsgBtn_->setTapAction([this] {
      // The chat is taken to be the screen below on the stack, so going back reaches it instead of
      // stacking a second one. No event is recorded on this path.
      if (isSingleChat_) {
        if (navigationController()) navigationController()->popViewController(true);
        return;
      }
      services_.record("50000_01");
      const std::string chatter = std::to_string(person_ ? person_->userId() : user_id_);
      if (services_.openChat && services_.openChat(this, chatter, person_ ? person_->name().value_or("") : "")) return;
      if (auto chat = services_.instantiate("QKLChatViewController")) {
        // instantiate may give the update page instead of a chat; a screen that is no RouteTarget
        // is pushed without route values.
        if (auto* routed = dynamic_cast<RouteTarget*>(chat.get())) {
          routed->setRouteValue("chatter", RouteValue(std::to_string(person_ ? person_->userId() : user_id_)));
          routed->setRouteValue("isGroup", RouteValue(false));
        }
        if (person_) chat->setTitle(person_->name().value_or(""));
        chat->setHidesBottomBarWhenPushed(true);
        if (navigationController()) navigationController()->pushViewController(chat, true);
      }
    });
  }
  // A contact without a number has nothing to dial.
  if (!viewerIsTeacher() || !person_ || !telpromptLink(person_->tel())) callPhoneBtn_->hide();
  // Two buttons end at 81 + 44 = 125, so 140 leaves 15 below the last one.
  footer->resize(table_->width(), 140);
  footer_ = footer;
  table_->setTableFooterView(footer);

  if (person_) {
    // The emitted list is ignored because cellForRow reads fetchedAlbums() from the view model. An
    // error is dropped and the row keeps what it shows. table_ is tested since the widget may be
    // gone when the answer comes.
    fetching_ += viewModel_->fetchUserLatestAlbumWithUserID(person_->userId())
                     .subscribe([this](const std::vector<std::string>&) { if (table_) table_->reloadData(); },
                                [](const Error&) {}, [] {});
  }
  table_->reloadData();
}

// Needs the view model that viewDidLoad makes; setActive(true) here is paired with
// setActive(false) in viewDidDisappear.
void PersonInfoViewController::viewWillAppear(bool) {
  viewModel_->setActive(true);
  if (auto selected = table_->indexPathForSelectedRow()) table_->deselectRow(*selected, true);
}

void PersonInfoViewController::viewDidDisappear(bool) { viewModel_->setActive(false); }

// viewDidLoad sized both views with the table's width of that moment; here they follow the current
// width and keep their heights of 90 and 140.
void PersonInfoViewController::viewDidLayoutSubviews() {
  if (header_) header_->resize(table_->width(), header_->height());
  if (footer_) footer_->resize(table_->width(), footer_->height());
}

// The number row is shrunk rather than removed for other viewers, so the album stays at row 1 for
// everyone and the row count stays fixed.
double PersonInfoViewController::heightForRow(TableView&, const IndexPath& indexPath) {
  if (indexPath.row == 1) return 72;
  return viewerIsTeacher() ? 44 : 0.1;
}

TableViewCell* PersonInfoViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.row == 0) {
    TableViewCell* cell = table.dequeueReusableCell(kContactIdentifier);
    cell->textLabel()->setText(std::string("电话"));
    cell->detailTextLabel()->setText(person_ ? person_->tel().value_or("") : std::string());
    // Set on each use, because a dequeued cell may carry the state of an earlier one.
    cell->setVisible(viewerIsTeacher());
    return cell;
  }
  auto* cell = static_cast<ContactAlbumCell*>(table.dequeueReusableCell(kRecordIdentifier));
  cell->showPhotos(albumSlots(viewModel_->fetchedAlbums(), ContactAlbumCell::kImageCount), false);
  return cell;
}

void PersonInfoViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.row == 0) {
    table.deselectRow(indexPath, false);
    return;
  }
  table.deselectRow(indexPath, true);
  if (auto album = services_.instantiate("QKLMyPostsController")) {
    if (auto* routed = dynamic_cast<RouteTarget*>(album.get())) {
      // The id is passed even without a person; name and avatar only when the person has them.
      routed->setRouteValue("userId", RouteValue(person_ ? person_->userId() : user_id_));
      if (person_ && person_->name()) routed->setRouteValue("nickName", RouteValue(*person_->name()));
      if (person_ && person_->avatarUrl()) routed->setRouteValue("avatarURL", RouteValue(*person_->avatarUrl()));
    }
    album->setHidesBottomBarWhenPushed(true);
    if (navigationController()) navigationController()->pushViewController(album, true);
  }
}

}  // namespace qkl
