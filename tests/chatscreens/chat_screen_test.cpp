// The chat screen offscreen over a scripted chat client: history and time rows, sending and the
// states of a sent row, resend and delete from a failed row, drafts, the rows of others, links
// and pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <cmath>
#include <QMenu>
#include <filesystem>

#include <QImage>
#include <QTest>
#include <QVariantAnimation>

#include "chat/screens/ChatScreenServices.h"
#include "common/PhotoPicker.h"
#include "ui/AlertController.h"
#include "chat/screens/ChatScreens.h"
#include "chat/screens/QKLChatCellLayoutManager.h"
#include "chat/screens/QKLChatCells.h"
#include "chat/screens/QKLChatListViewController.h"
#include "chat/screens/QKLChatViewController.h"
#include "chat/screens/QKLGroupInfoViewController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/QKLSessionListTableViewCell.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "protocol/accounts/UserLink.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/ScreenRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// The receiver follows from the sender: what 20001 sends goes to the chatter, and the rest goes to
// 20001. Ids are built from the sender and the time, so two messages of one sender need different
// times. Messages start as delivered, which keeps the sending and failed marks off their rows.
ImMessagePtr textFrom(const std::string& from, const std::string& chatter, int64_t time, const std::string& text) {
  auto made = std::make_shared<ImMessage>();
  made->messageId = from + "-" + std::to_string(time);
  made->from = from;
  made->to = from == "20001" ? chatter : "20001";
  made->conversationChatter = chatter;
  made->timestamp = time;
  made->deliveryState = kImDelivered;
  made->messageBodies = {makeTextBody(text)};
  return made;
}

// This starts from a direct message and then replaces the receiver with the group. The sender's
// name is just the id, so a row shows digits until the address book supplies a real name.
ImMessagePtr groupTextFrom(const std::string& from, const std::string& group, int64_t time, const std::string& text) {
  auto made = textFrom(from, group, time, text);
  made->messageType = kImGroupChat;
  made->to = group;
  made->groupSenderName = from;
  return made;
}

// Hands back the files it was given, and remembers the most it was asked for.
class ScriptedPicker : public PhotoPicker {
 public:
  // The completion is called before this returns, and the files are handed over without regard to
  // the limit. The screen therefore has to apply its limit itself.
  void pickPhotos(int64_t maxCount, Completion completion) override {
    asked = maxCount;
    completion(files);
  }
  std::vector<std::filesystem::path> files;
  int64_t asked = 0;
};

// Unlike the view model tests, this fixture runs on the real Qt event loop, and `test::settle`
// lets pending work and layout finish. Storage, drafts and the IM client stand behind a real chat
// manager, so a row's state comes from the same path as in use.
class ChatScreenTest : public ::testing::Test {
 protected:
  ChatScreenTest() {
    previous_ = MainQueue::setCurrent(queue_);
    QKLStorageManager::Environment environment;
    environment.libraryFolder = std::filesystem::temp_directory_path() / ("qkl-chatscreen-" + lowercaseUuidString());
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("user"));
    drafts_ = std::make_unique<DraftManager>(*storage_);
    QKLChatManager::Environment chat;
    chat.client = client_;
    chat.userStore = [this] { return storage_->userDB(); };
    chat.loginUserId = [] { return std::optional<int64_t>(20001); };
    chat.imPassword = "configured";
    chat_ = QKLChatManager::create(chat);
    user_->setUserId(20001);
    user_->setNickName(std::string("王老师"));
    user_->setRole(1);
  }
  ~ChatScreenTest() override {
    // The window lets go of its controllers first and the loop is settled, so their remaining work
    // runs while the queue and the services they use still exist.
    window_.setRootViewController(nullptr);
    test::settle();
    MainQueue::setCurrent(previous_);
  }

  // Signing in, when asked for, is finished before the screen exists, so the screen opens with the
  // chat's rows and no banner. With `online` false it opens signed out, and the banner can be
  // tested.
  std::shared_ptr<QKLChatViewController> show(const std::string& chatter = "20011", bool group = false, bool online = true) {
    if (online) {
      chat_->asyncLogin();
      test::settle();
    }
    registerScreens();
    auto screen = registry_.instantiate<QKLChatViewController>("QKLChatViewController");
    // The chat and its kind are given before the push, because the screen takes its history and
    // title names from them when it loads.
    screen->setRouteValue("chatter", RouteValue(chatter));
    screen->setRouteValue("isGroup", RouteValue(group));
    screen->setTitle(group ? "三年级一班" : "李妈妈");
    auto root = std::make_shared<ViewController>();
    navigation_ = std::make_shared<NavigationController>(root);
    window_.setRootViewController(navigation_);
    // The size is fixed, so the number of rows in view and the places where text wraps are the
    // same on each run.
    window_.resize(375, 667);
    window_.show();
    test::settle();
    // Pushing without an animation puts the screen in place after one settle.
    navigation_->pushViewController(screen, false);
    test::settle();
    return screen;
  }
  void registerScreens() {
    ChatScreenServices services;
    services.model.drafts = drafts_.get();
    services.model.chat = chat_;
    services.model.loginUser = [this] { return user_; };
    services.groupInfo.personWithUID = [this](int64_t id) -> std::shared_ptr<QKLPerson> {
      // One contact is known, and only while the book is held. A test can thus open a screen
      // without names and add them later.
      if (id != 20011 || !bookHeld_) return nullptr;
      auto person = std::make_shared<QKLPerson>();
      person->setUserId(id);
      person->setName(std::string("李妈妈"));
      return person;
    };
    services.groupInfo.addressBookHasGroups = [this] { return bookHeld_; };
    // The callback is kept instead of being called, so the test decides when the address book
    // arrives.
    services.groupInfo.fetchAddressBook = [this](std::function<void()> fetched) {
      ++bookFetches_;
      bookFetched_ = std::move(fetched);
    };
    // Each question is logged before it is answered, which also shows which picture rows have been
    // filled. Only addresses that begin with this host may open.
    services.mayOpenImage = [this](const std::string& url) {
      askedImages_.push_back(url);
      return url.rfind("https://img.local/", 0) == 0;
    };
    services.picker = picker_;
    registerChatScreens(registry_, services);
  }
  // The result is null both when the row has no cell at present and when its cell is of another
  // class, so a check on the pointer also checks the kind of row.
  template <class Cell>
  Cell* cellAt(QKLChatViewController& screen, int row) {
    return qobject_cast<Cell*>(screen.tableView()->cellForRow(IndexPath{0, row}));
  }
  int rows(QKLChatViewController& screen) { return screen.tableView()->numberOfRows(0); }

  // Members are built in this order and destroyed in reverse. The application comes first because
  // the window and the other widgets need it from their creation to their end.
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<DraftManager> drafts_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
  std::shared_ptr<QKLUserInfo> user_ = std::make_shared<QKLUserInfo>();
  ScreenRegistry registry_;
  std::shared_ptr<ScriptedPicker> picker_ = std::make_shared<ScriptedPicker>();
  std::shared_ptr<NavigationController> navigation_;
  Window window_;
  bool bookHeld_ = true;
  int bookFetches_ = 0;
  // The pictures the rows asked to open, in order.
  std::vector<std::string> askedImages_;
  // Empty until a screen has asked for the address book, so a test must check it before calling
  // it.
  std::function<void()> bookFetched_;
};

TEST_F(ChatScreenTest, HistoryShowsMineAndOtherRowsWithTimeRowsAndOnlyDetectedLinks) {
  const int64_t t0 = 1'700'000'000'000;
  client_->addStored(textFrom("20011", "20011", t0, "王老师您好"), true, false);
  client_->addStored(textFrom("20001", "20011", t0 + 60'000, "好的"), false, true);
  client_->addStored(textFrom("20011", "20011", t0 + 3 * 3'600'000, "电话 13800000011 qkl://user?userId=1 https://a.example/x"), true,
                     false);
  auto screen = show();
  // Three messages make four rows. The minute between the first two adds nothing, while the almost
  // three hours before the third add a time row at index 2.
  ASSERT_EQ(rows(*screen), 4);
  auto* first = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isMine());
  EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("李妈妈"));
  auto* mine = cellAt<QKLTextChatTableViewCell>(*screen, 1);
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine->isMine());
  // Avatars open their user's page: the contact's, the user's own; a sender the book lacks has none.
  auto linkOf = [](ImageView* view) {
    auto* avatar = qobject_cast<QKLAvatar*>(view);
    return avatar ? avatar->userLink().value_or("none") : std::string("no avatar");
  };
  EXPECT_EQ(linkOf(first->avatarImageView()), userLink(20011, std::nullopt, true));
  EXPECT_EQ(linkOf(mine->avatarImageView()), userLink(20001, std::nullopt, true));
  EXPECT_EQ(mine->nameLabel()->text(), QStringLiteral("王老师"));
  ASSERT_TRUE(cellAt<QKLChatTimeTableViewCell>(*screen, 2));
  auto* links = cellAt<QKLTextChatTableViewCell>(*screen, 3);
  ASSERT_TRUE(links);
  std::vector<std::string> targets;
  for (const LabelLink& link : links->content()->links()) targets.push_back(link.target.value_or(""));
  // The phone number and the web address become links. The app's own link scheme stays plain text,
  // so a message can't make such a target pressable.
  EXPECT_EQ(targets.size(), 2u);
  for (const auto& target : targets) EXPECT_EQ(target.find("qkl://"), std::string::npos) << target;
  // Reading the chat marks it read.
  EXPECT_EQ(client_->conversationForChatter("20011", kImChat)->unreadMessagesCount, 0);
  // The rows and the footer under the newest lie on the conversation's own background.
  TableView* table = screen->tableView();
  const QImage picture = table->grab().toImage();
  // The row's bottom edge is turned from content into view coordinates by taking off the scroll
  // offset, and 15 pixels more reach into the footer.
  const int bottom = static_cast<int>(table->rectForRow({0, 3}).bottom() - table->contentOffset().y()) + 15;
  ASSERT_LE(bottom, picture.height());
  // A column near the left edge is read from the top down, so a row, gap or footer painted in
  // another colour is found at its height.
  for (int y = 0; y < bottom; ++y) ASSERT_EQ(picture.pixelColor(2, y), QColor(0xf2, 0xf2, 0xf2)) << "at " << y;
}

TEST_F(ChatScreenTest, RowsShownBeforeTheAddressBookCameNameTheirSendersOnceItComes) {
  // This has to be set before the screen opens, since opening is what makes it ask for the book.
  bookHeld_ = false;
  client_->addStored(groupTextFrom("20011", "class301", 1'700'000'000'000, "收到"), true, false);
  auto screen = show("class301", true);
  ASSERT_EQ(bookFetches_, 1);
  auto* row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  ASSERT_TRUE(row);
  // Without the book the name falls back to the sender's name in the message, which here is the
  // id.
  EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("20011"));
  bookHeld_ = true;
  ASSERT_TRUE(bookFetched_);
  bookFetched_();
  test::settle();
  // The cell is looked up again because the arrival may have refilled the table and given the row
  // another cell.
  row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("李妈妈"));
}

TEST_F(ChatScreenTest, ReturnSendsTheTextAsTypedAndAFailedRowResendsOrDeletes) {
  auto screen = show();
  // Held sends stay unanswered, which keeps the row in its sending state long enough to be
  // checked.
  client_->holdSends = true;
  GrowingTextView* text = screen->textView();
  // Text made of blanks alone sends nothing, yet the field is emptied.
  text->setText("   \t ");
  screen->send();
  EXPECT_EQ(rows(*screen), 0);
  EXPECT_EQ(text->text(), "");

  // A stored draft is put in place first, to show that sending removes it as well as clearing the
  // field.
  drafts_->setDraft(std::string("old draft"), "20011");
  text->setText(" 明天见 ");
  screen->send();
  test::settle();
  ASSERT_EQ(rows(*screen), 1);
  ASSERT_EQ(client_->sent.size(), 1u);
  // The surrounding blanks are sent as typed. Trimming serves to decide whether there is anything
  // to send, not to change the text.
  EXPECT_EQ(client_->sent[0]->firstBody()->text, " 明天见 ");
  EXPECT_EQ(drafts_->getDraftOfChatter("20011"), std::nullopt);
  EXPECT_EQ(text->text(), "");
  auto* row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->indicator()->isAnimating());
  EXPECT_FALSE(row->warningBtn()->isVisible());
  // Only the user's own failed row offers more than copying.
  QMenu* menu = row->showMenu();
  // While the message is on its way the menu has copying alone; resending is not offered until the
  // send has failed.
  EXPECT_EQ(menu->actions().size(), 1);

  // The error is set before the held sends are released, since they take their outcome from it.
  client_->sendError = ImError{kImErrorConnectionFailure, "down"};
  client_->finishSends();
  test::settle();
  // A changed state may refill the row, so the cell is fetched anew before its marks are read.
  row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  EXPECT_FALSE(row->indicator()->isAnimating());
  EXPECT_TRUE(row->warningBtn()->isVisible());
  menu = row->showMenu();
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("重新发送"));
  EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("删除"));
  menu->actions()[0]->trigger();
  // Copying gives the text without the outer blanks, although the message itself was sent with
  // them.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("明天见"));

  // Both the error and the hold are taken away, so the resend started below runs through to
  // delivered in one settle.
  client_->sendError.reset();
  client_->holdSends = false;
  menu->actions()[1]->trigger();
  test::settle();
  EXPECT_EQ(client_->sent.back()->deliveryState, kImDelivered);
  row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  EXPECT_FALSE(row->warningBtn()->isVisible());

  // Nothing is held now, so this send fails within the next settle and gives a second row to
  // delete.
  client_->sendError = ImError{kImErrorFailure, "refused"};
  text->setText("第二条");
  screen->send();
  test::settle();
  ASSERT_EQ(rows(*screen), 2);
  // The third action deletes. Of the two rows, the resent one has to stay.
  cellAt<QKLTextChatTableViewCell>(*screen, 1)->showMenu()->actions()[2]->trigger();
  test::settle();
  EXPECT_EQ(rows(*screen), 1);
}

// The row draws its bubble: a long press or a context click on it opens the bubble's menu, one
// beside it does not; a link in the text is still pressed on its own.
TEST_F(ChatScreenTest, APressOnTheDrawnBubbleOpensItsMenuAndOneBesideItDoesNot) {
  client_->addStored(textFrom("20011", "20011", 1'700'000'000'000, "资料在 https://a.example/x"), true, true);
  auto screen = show();
  auto* row = cellAt<QKLTextChatTableViewCell>(*screen, 0);
  ASSERT_TRUE(row);
  // The bubble is drawn by the row and is no widget of its own, so the places to press are worked
  // out from this rectangle.
  const QRect bubble = row->bubbleRect();
  ASSERT_FALSE(bubble.isEmpty());
  EXPECT_TRUE(bubble.contains(row->content()->geometry())) << "the text lies in the bubble";
  // Menus opened earlier may remain as children of the row, so only a visible one counts.
  auto menuOf = [&]() -> QMenu* {
    for (QMenu* menu : row->findChildren<QMenu*>()) {
      if (menu->isVisible()) return menu;
    }
    return nullptr;
  };

  const QPoint beside(bubble.right() + 20, bubble.center().y());
  // The point beside the bubble has to lie within the row. Outside it, the missing menu would
  // prove nothing.
  ASSERT_LT(beside.x(), row->width());
  QContextMenuEvent outside(QContextMenuEvent::Mouse, beside, row->mapToGlobal(beside));
  QApplication::sendEvent(row, &outside);
  EXPECT_EQ(menuOf(), nullptr);
  QTest::mousePress(row, Qt::LeftButton, {}, beside);
  // The button stays down long enough for a long press to have opened a menu before the check that
  // there is none.
  QTest::qWait(700);
  QTest::mouseRelease(row, Qt::LeftButton, {}, beside);
  EXPECT_EQ(menuOf(), nullptr);

  // The bubble's padding, outside the text.
  const QPoint edge(bubble.left() + 3, bubble.center().y());
  QContextMenuEvent inside(QContextMenuEvent::Mouse, edge, row->mapToGlobal(edge));
  QApplication::sendEvent(row, &inside);
  QMenu* menu = menuOf();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("复制"));
  menu->close();
  QTest::mousePress(row, Qt::LeftButton, {}, edge);
  // The long press opens the menu from a timer while the button is still down, so the test polls
  // for it and releases the button afterwards.
  QTRY_VERIFY_WITH_TIMEOUT(menuOf() != nullptr, 2000);
  QTest::mouseRelease(row, Qt::LeftButton, {}, edge);
  menuOf()->close();

  ASSERT_EQ(row->content()->links().size(), 1u);
  EXPECT_EQ(row->content()->accessibleLinkText(0), QStringLiteral("https://a.example/x"));
}

TEST_F(ChatScreenTest, TheTopLoadsTheNextPageKeepsTheFormerFirstRowBelowTheHeaderAndStopsAtTheEnd) {
  const int64_t t0 = 1'700'000'000'000;
  // The messages are a minute apart, so no time rows come between them and row numbers can be
  // worked out from message numbers. Even ones are from the contact, odd ones from the user.
  for (int i = 0; i < 45; ++i) client_->addStored(textFrom(i % 2 ? "20001" : "20011", "20011", t0 + i * 60'000, "第" + std::to_string(i) + "条"), i % 2 == 0, true);
  auto screen = show();
  TableView* table = screen->tableView();
  // The first page has the newest twenty, messages 25 to 44.
  ASSERT_EQ(rows(*screen), 20);
  // The newest row is in view, and the loading header stands above the rows while more exist.
  EXPECT_GT(table->contentOffset().y(), 0);
  EXPECT_EQ(table->tableHeaderView(), screen->loadingHistory());
  const double header = screen->loadingHistory()->height();

  table->setContentOffset(QPointF(0, 0));
  test::settle();
  ASSERT_EQ(rows(*screen), 40);
  // With messages 5 to 44 loaded, the former first row has moved from 0 to 20. It is message 25,
  // an odd one, hence the user's id in front.
  EXPECT_EQ(screen->viewModel()->rows()[20]->messageId, "20001-" + std::to_string(t0 + 25 * 60'000));
  // The offset must leave that row one header height below the top of the view. Left at 0, the
  // view would have jumped twenty messages back.
  EXPECT_NEAR(table->contentOffset().y(), table->rectForRow(IndexPath{0, 20}).y() - header, 1)
      << "header " << header << " row " << table->rectForRow(IndexPath{0, 20}).y();

  table->setContentOffset(QPointF(0, 0));
  test::settle();
  // The last page brings only messages 0 to 4. A page shorter than twenty marks the end, so the
  // loading header goes at once.
  ASSERT_EQ(rows(*screen), 45);
  EXPECT_EQ(table->tableHeaderView(), nullptr);
  EXPECT_EQ(screen->viewModel()->rows()[0]->messageId, "20011-" + std::to_string(t0));
  // At the end a scroll to the top loads nothing more.
  table->setContentOffset(QPointF(0, 10));
  // Moving away and back makes a real change of offset, which setting 0 again would not.
  table->setContentOffset(QPointF(0, 0));
  test::settle();
  EXPECT_EQ(rows(*screen), 45);
}

// Read from the conversation list, a chat of several pages and one of a few texts leave their
// rows without badges when the list shows again; a chat not opened keeps its own.
TEST_F(ChatScreenTest, ChatsReadFromTheConversationListLoseTheirBadgesThere) {
  const int64_t t0 = 1'700'000'000'000;
  for (int i = 0; i < 45; ++i) client_->addStored(textFrom("20011", "20011", t0 + i * 60'000, "第" + std::to_string(i) + "条"), true, false);
  // These chats are older than the first one's messages, so three separate conversations with
  // known unread counts of 45, 2 and 3 are in the list.
  for (int i = 0; i < 2; ++i) client_->addStored(textFrom("20012", "20012", t0 - (i + 1) * 60'000, "你好"), true, false);
  for (int i = 0; i < 3; ++i) client_->addStored(textFrom("20013", "20013", t0 - (i + 10) * 60'000, "收到"), true, false);
  chat_->asyncLogin();
  test::settle();
  registerScreens();
  auto list = registry_.instantiate<QKLChatListViewController>("QKLChatListViewController");
  navigation_ = std::make_shared<NavigationController>(list);
  window_.setRootViewController(navigation_);
  window_.resize(375, 667);
  window_.show();
  test::settle();
  TableView* table = list->tableView();
  // Rows are found by chatter and not by a fixed index, so the test does not depend on the order
  // of the list after a chat was read.
  auto rowOf = [&](const std::string& chatter) {
    for (int row = 0; row < table->numberOfRows(0); ++row) {
      if (list->viewModel()->chatterToDeleteWithIndexPath(row) == chatter) return row;
    }
    return -1;
  };
  auto badge = [&](const std::string& chatter) {
    auto* cell = dynamic_cast<QKLSessionListTableViewCell*>(table->cellForRow(IndexPath{0, rowOf(chatter)}));
    return cell ? cell->badgeText() : QString();
  };
  ASSERT_EQ(badge("20011"), QStringLiteral("45"));
  ASSERT_EQ(badge("20012"), QStringLiteral("2"));
  for (const std::string chatter : {"20011", "20012"}) {
    list->didSelectRow(*table, IndexPath{0, rowOf(chatter)});
    // Selecting a row may push the chat with an animation, so the test waits for it to become the
    // top screen before going on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<QKLChatViewController*>(navigation_->topViewController().get()); }, 2000));
    test::settle();
    navigation_->popViewController(false);
    test::settle();
    EXPECT_EQ(badge(chatter), QString()) << chatter;
    EXPECT_EQ(client_->conversationForChatter(chatter, kImChat)->unreadMessagesCount, 0) << chatter;
  }
  // The count of the chat that was not opened shows that reading clears one conversation and not
  // the whole list.
  EXPECT_EQ(badge("20013"), QStringLiteral("3"));
}

// The first page is in the model when the screen loads: the first frame shows its newest row
// under the loading header, makes cells for no other rows, and the page's later announcement
// moves and fills nothing again.
TEST_F(ChatScreenTest, TheFirstFrameShowsTheNewestRowsAndThePagesAnnouncementChangesNothing) {
  const int64_t t0 = 1'700'000'000'000;
  // The page's oldest rows are pictures, its newest texts: a row filled for the page's top asks
  // whether its picture may open.
  for (int i = 0; i < 45; ++i) {
    auto message = textFrom("20011", "20011", t0 + i * 60'000, "第" + std::to_string(i) + "条");
    // Messages 0 to 29 are pictures. The first page is 25 to 44, so its rows 0 to 4 are pictures
    // and 5 to 19 are texts. Filling the top of the page would therefore leave entries in the log
    // of asked pictures.
    if (i < 30) {
      auto body = std::make_shared<ImMessageBody>();
      body->kind = ImBodyKind::kImage;
      body->remotePath = "https://img.local/" + std::to_string(i) + ".jpg";
      body->width = 600;
      body->height = 300;
      body->thumbnailDownloadStatus = kImDownloadDone;
      message->messageBodies = {body};
    }
    client_->addStored(message, true, true);
  }
  // The screen's announcements wait in a queue of their own until the frame is painted.
  auto held = std::make_shared<VirtualMainQueue>();
  auto previous = MainQueue::setCurrent(held);
  auto screen = show();
  // Only what was posted while the screen was being shown is held back; later work goes to the
  // fixture's own queue again.
  MainQueue::setCurrent(previous);
  TableView* table = screen->tableView();
  ASSERT_EQ(rows(*screen), 20);
  EXPECT_EQ(table->tableHeaderView(), screen->loadingHistory());
  // This is the offset at which the last row's lower edge meets the lower edge of the view.
  const double bottom = table->rectForRow(IndexPath{0, 19}).bottom() - table->viewport()->height();
  EXPECT_GT(bottom, 0);
  EXPECT_NEAR(table->contentOffset().y(), bottom, 1);
  // The pointer is kept to find out later whether the row still has the same cell, since a reload
  // could put another one there.
  TableViewCell* newest = table->cellForRow(IndexPath{0, 19});
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(askedImages_, std::vector<std::string>{}) << "rows the first frame does not show were filled";

  // The number of jobs run has to be above zero. Otherwise nothing had been held back, and the
  // checks that follow would compare the first frame with itself.
  EXPECT_GT(held->runUntilIdle(), 0u);
  test::settle();
  EXPECT_NEAR(table->contentOffset().y(), bottom, 1);
  EXPECT_EQ(table->cellForRow(IndexPath{0, 19}), newest) << "the newest row keeps its cell";
  EXPECT_EQ(table->tableHeaderView(), screen->loadingHistory());
}

TEST_F(ChatScreenTest, AHistoryOfTwoWholePagesTakesTheLoadingHeaderAwayAtItsTop) {
  const int64_t t0 = 1'700'000'000'000;
  // Forty messages are exactly two pages of twenty. The second page is full and so gives no sign
  // of the end; a third request with an empty answer is needed to find it.
  for (int i = 0; i < 40; ++i) client_->addStored(textFrom("20011", "20011", t0 + i * 60'000, "第" + std::to_string(i) + "条"), true, true);
  auto screen = show();
  TableView* table = screen->tableView();
  table->setContentOffset(QPointF(0, 0));
  test::settle();
  ASSERT_EQ(rows(*screen), 40);
  EXPECT_EQ(table->tableHeaderView(), screen->loadingHistory()) << "a whole page may have more behind it";
  // The top again: the empty answer ends the loading.
  table->setContentOffset(QPointF(0, 0));
  test::settle();
  EXPECT_EQ(rows(*screen), 40);
  EXPECT_EQ(table->tableHeaderView(), nullptr);
}

TEST_F(ChatScreenTest, TheGroupInformationLeftBeforeItsMembersCameTakesItsLoadingOverlayAlong) {
  // The answer may come as an error or as members, and either one can arrive after the screen has
  // gone, so both are tried.
  struct Case {
    const char* name;
    std::optional<ImError> answer;
  } cases[] = {{"an error", ImError{kImErrorFailure, "群不见了"}}, {"members", std::nullopt}};
  auto chat = show("class301", true);
  // Not yet among the cached groups: the members are asked of the server, and answer later.
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {"20001", "20011"}, {}})};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client_->groupInfoError = c.answer;
    QKLGroupInfoViewModel::Services infoServices;
    infoServices.chat = chat_;
    auto info = std::make_shared<QKLGroupInfoViewController>(infoServices);
    info->setGroupId("class301");
    navigation_->pushViewController(info, false);
    // Nothing has been settled since the push, so the answer is still outstanding and the overlay
    // is up.
    ASSERT_NE(ProgressOverlay::current(), nullptr);
    navigation_->popViewController(false);
    // The test's own reference goes too, so the controller can be destroyed before the answer
    // arrives in the settle below.
    info.reset();
    test::settle();
    EXPECT_EQ(ProgressOverlay::current(), nullptr) << "no overlay over the chat it came back to";
  }
}

TEST_F(ChatScreenTest, TheEmotionSwitchOpensTheEmotionsWithTheKeyboardClosedAndTogglesWithItOpen) {
  auto screen = show();
  InputBar* bar = screen->inputBar();
  GrowingTextView* text = screen->textView();
  // The test starts with the keyboard closed, because the first tap then has to open it as well as
  // choose the emotions.
  ASSERT_FALSE(text->isFirstResponder());
  bar->switchButton()->click();
  EXPECT_TRUE(bar->showEmoji());
  EXPECT_TRUE(text->isFirstResponder());
  // With the field in focus the switch simply toggles between emotions and letters.
  bar->switchButton()->click();
  EXPECT_FALSE(bar->showEmoji());
  bar->switchButton()->click();
  ASSERT_TRUE(bar->showEmoji());
  // Closed while showing the emotions: the next tap opens them again, not the letters.
  text->resignFirstResponder();
  // The bar still remembers the emotions while the keyboard is closed. A plain toggle would go to
  // the letters here, so the switch has to take the focus into account.
  bar->switchButton()->click();
  EXPECT_TRUE(bar->showEmoji());
}

TEST_F(ChatScreenTest, ADraftIsKeptTrimmedWhenLeavingAndComesBack) {
  auto screen = show();
  screen->textView()->setText("  明天上午九点  ");
  navigation_->popViewController(false);
  test::settle();
  // Leaving the screen stores the draft without its outer blanks, which is also how it comes back
  // into the field.
  EXPECT_EQ(drafts_->getDraftOfChatter("20011"), std::optional<std::string>("明天上午九点"));
  navigation_->pushViewController(screen, false);
  test::settle();
  EXPECT_EQ(screen->textView()->text(), "明天上午九点");
  // A field of blanks must remove the stored draft. Keeping the old one would bring back text the
  // user has deleted.
  screen->textView()->setText("   ");
  navigation_->popViewController(false);
  test::settle();
  EXPECT_EQ(drafts_->getDraftOfChatter("20011"), std::nullopt);
}

TEST_F(ChatScreenTest, AnswersArriveAndTheBannerFollowsTheChatLogin) {
  auto screen = show("20011", false, false);
  // The margin is the banner's position: 0 is fully shown, and minus its height is fully hidden
  // above the screen.
  EXPECT_EQ(screen->topMargin(), 0);
  EXPECT_TRUE(screen->reloginButton()->isVisible());
  screen->reloginButton()->click();
  // The title changes within the click, before any answer to the login has been delivered.
  EXPECT_EQ(screen->reloginButton()->title(), QKLChatViewController::kLoggingInTitle);
  // The login and the slide run in real time here, so the test polls for the final position, with
  // a generous limit for slow machines.
  QTRY_COMPARE_WITH_TIMEOUT(screen->topMargin(), -QKLChatViewController::kBannerHeight, 20000);
  EXPECT_FALSE(screen->reloginButton()->isVisible());
  EXPECT_EQ(screen->reloginButton()->title(), QKLChatViewController::kReloginTitle);
  EXPECT_EQ(client_->loginCount, 1);
  client_->receive(textFrom("20011", "20011", 1'700'000'000'000, "收到"));
  // A message of another conversation reaches the same client but must not add a row to this chat.
  client_->receive(textFrom("20041", "20041", 1'700'000'000'000, "别的对话"));
  test::settle();
  ASSERT_EQ(rows(*screen), 1);
  EXPECT_EQ(cellAt<QKLTextChatTableViewCell>(*screen, 0)->content()->text(), QStringLiteral("收到"));
}

TEST_F(ChatScreenTest, TheBannerSlidesOverAQuarterSecondToWhereEachSignInOutcomePutsIt) {
  auto screen = show();
  Button* banner = screen->reloginButton();
  const double hidden = -QKLChatViewController::kBannerHeight;
  const int half = QKLChatViewController::kBannerAnimationMs / 2;
  // The test starts signed in, so the banner is hidden and the first failed outcome has the full
  // way to slide.
  ASSERT_EQ(screen->topMargin(), hidden);
  // Each outcome is sent straight through the chat's channel, and its slide is held, so that the
  // test sets the slide's clock itself.
  auto outcome = [&](bool loggedIn) {
    chat_->imHasLoginSignal().sendNext(std::optional<bool>(loggedIn));
    QVariantAnimation* slide = screen->bannerAnimation();
    // A paused slide does not follow the wall clock, so its position changes only through
    // `setCurrentTime`. The result is null if the outcome started no slide.
    if (slide) slide->pause();
    return slide;
  };

  QVariantAnimation* down = outcome(false);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->duration(), QKLChatViewController::kBannerAnimationMs);
  EXPECT_EQ(screen->topMargin(), hidden) << "it starts where it stood";
  down->setCurrentTime(half);
  // Half of the time gives half of the way, so the slide runs evenly, without easing.
  EXPECT_DOUBLE_EQ(screen->topMargin(), hidden / 2);
  // The banner's position is in whole pixels, so the fraction of the margin is cut off.
  EXPECT_EQ(banner->y(), static_cast<int>(hidden / 2));
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->title(), QKLChatViewController::kReloginTitle);

  // Signed in again half-way down: the banner goes up from where it is, saying so while it moves,
  // and the slide given up moves it no more.
  QVariantAnimation* up = outcome(true);
  ASSERT_TRUE(up);
  EXPECT_EQ(banner->title(), QKLChatViewController::kLoggedInTitle);
  up->setCurrentTime(half);
  // The way up starts at half the height and ends at the full height, so its middle is at three
  // quarters. Starting from the fully shown place would give one half instead.
  EXPECT_DOUBLE_EQ(screen->topMargin(), hidden * 3 / 4);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->title(), QKLChatViewController::kLoggedInTitle);
  // Setting the clock to the full duration ends the slide. The end is what hides the banner and
  // puts the failure text back.
  up->setCurrentTime(QKLChatViewController::kBannerAnimationMs);
  EXPECT_EQ(screen->topMargin(), hidden);
  EXPECT_FALSE(banner->isVisible());
  EXPECT_EQ(banner->title(), QKLChatViewController::kReloginTitle) << "the failure text waits for the next appearance";
  // A finished slide is given up, so null tells that nothing is moving.
  EXPECT_EQ(screen->bannerAnimation(), nullptr);

  QVariantAnimation* downAgain = outcome(false);
  ASSERT_TRUE(downAgain);
  downAgain->setCurrentTime(QKLChatViewController::kBannerAnimationMs);
  EXPECT_EQ(screen->topMargin(), 0);
  EXPECT_EQ(banner->y(), 0);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->title(), QKLChatViewController::kReloginTitle);
}

TEST_F(ChatScreenTest, PicturesOpenOnlyFromTheImageHostAndOtherKindsSayTheyAreNotSupported) {
  auto picture = [](const std::string& id, const std::string& remote) {
    // The length of the id is added to the time, so `a` comes before `bb` without further
    // arguments. The messages of this test lie within 200 ms of one another, so no time rows shift
    // the indices.
    auto made = textFrom("20011", "20011", 1'700'000'000'000 + static_cast<int64_t>(id.size()), "");
    made->messageId = id;
    auto body = std::make_shared<ImMessageBody>();
    body->kind = ImBodyKind::kImage;
    body->remotePath = remote;
    body->width = 600;
    body->height = 300;
    body->thumbnailDownloadStatus = kImDownloadDone;
    made->messageBodies = {body};
    return made;
  };
  client_->addStored(picture("a", "https://img.local/a.jpg"), true, true);
  client_->addStored(picture("bb", "file:///etc/passwd"), true, true);
  auto voice = textFrom("20011", "20011", 1'700'000'000'100, "");
  // The text body is turned into a voice body, a kind the screen has no cell for, so its row
  // becomes the unsupported one.
  voice->messageBodies[0]->kind = ImBodyKind::kVoice;
  client_->addStored(voice, true, true);
  auto failed = picture("cccc", "https://img.local/c.jpg");
  // The helper makes pictures from the contact. Turning the sender and receiver round makes this
  // one the user's own, which the failed-row menu requires.
  failed->from = "20001";
  failed->to = "20011";
  failed->timestamp = 1'700'000'000'200;
  failed->deliveryState = kImDeliveryFailed;
  client_->addStored(failed, false, true);
  auto screen = show();
  ASSERT_EQ(rows(*screen), 4);
  auto* allowed = cellAt<QKLImageChatTableViewCell>(*screen, 0);
  auto* refused = cellAt<QKLImageChatTableViewCell>(*screen, 1);
  ASSERT_TRUE(allowed && refused);
  EXPECT_EQ(allowed->fullImageUrl(), "https://img.local/a.jpg");
  // The refused picture keeps its row, but the row holds no address to open.
  EXPECT_EQ(refused->fullImageUrl(), "");
  // A delivered picture of someone else has no menu.
  EXPECT_EQ(allowed->showMenu(), nullptr);
  ASSERT_TRUE(cellAt<QKLChatUnsupportedTableViewCell>(*screen, 2));
  // Three of the four rows are pictures. The refused one counts among them and the voice row does
  // not.
  EXPECT_EQ(allowed->contentImageView()->findImageCells().size(), 3u);
  // A failed picture of one's own: the cell takes the focus and offers to resend or delete.
  auto* mine = cellAt<QKLImageChatTableViewCell>(*screen, 3);
  ASSERT_TRUE(mine);
  QMenu* menu = mine->showMenu();
  ASSERT_TRUE(menu);
  std::vector<QString> items;
  for (QAction* action : menu->actions()) items.push_back(action->text());
  EXPECT_EQ(items, (std::vector<QString>{QStringLiteral("重新发送"), QStringLiteral("删除")}));
  EXPECT_TRUE(mine->hasFocus());
  // The menu is closed before the fixture takes the window down.
  menu->hide();
}

TEST_F(ChatScreenTest, PickedPhotosAreSentInOrderScaledToFitAndAtMostNine) {
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-chat-picked-" + lowercaseUuidString());
  std::filesystem::create_directories(folder);
  auto picture = [&](const std::string& name, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(0x33, 0x66, 0x99));
    const auto path = folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
    return path;
  };
  picker_->files.push_back(picture("wide.png", 2400, 1600, "PNG"));
  // The file is listed before it is written, which works because the picker holds paths and
  // nothing reads them until the sheet's action runs.
  picker_->files.push_back(folder / "notes.txt");
  {
    std::FILE* text = std::fopen((folder / "notes.txt").c_str(), "w");
    std::fputs("not a picture", text);
    std::fclose(text);
  }
  picker_->files.push_back(picture("tall.jpg", 300, 1800, "JPEG"));
  // Each small picture has a width of its own, 40 to 47, so its size after sending tells which one
  // it was.
  for (int i = 0; i < 8; ++i) picker_->files.push_back(picture("small" + std::to_string(i) + ".jpg", 40 + i, 30, "JPEG"));

  auto screen = show();
  screen->inputBar()->photoButton()->click();
  test::settle();
  auto* sheet = dynamic_cast<AlertController*>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  // This device has no camera: the photo library and cancel only.
  ASSERT_EQ(sheet->actions().size(), 2u);
  EXPECT_EQ(sheet->actions()[0].title, "从相册选取");
  EXPECT_EQ(sheet->actions()[1].title, "取消");
  sheet->performAction(0);
  test::settle();

  EXPECT_EQ(picker_->asked, 9);
  // The first nine files, the text file skipped: eight pictures, in order.
  ASSERT_EQ(client_->sent.size(), 8u);
  std::vector<QSize> sizes;
  for (const auto& message : client_->sent) {
    const auto body = message->firstBody();
    ASSERT_EQ(body->kind, ImBodyKind::kImage);
    ASSERT_TRUE(body->image);
    EXPECT_EQ(body->image->displayName, "image.jpg");
    // The data is decoded as JPEG for all of them, so the PNG must have been converted before it
    // was sent.
    const QImage sent = QImage::fromData(QByteArray::fromStdString(body->image->data), "JPEG");
    sizes.push_back(sent.size());
    EXPECT_EQ(message->to, "20011");
  }
  // The longer side is brought down to 1200: 2400 by 1600 is halved, and 300 by 1800 is taken to
  // two thirds, giving 200 by 1200. The small pictures are not enlarged.
  EXPECT_EQ(sizes[0], QSize(1200, 800));
  EXPECT_EQ(sizes[1], QSize(200, 1200));
  EXPECT_EQ(sizes[2], QSize(40, 30));
  // The last picture is small5, whose width is 40 + 5 = 45.
  EXPECT_EQ(sizes[7], QSize(45, 30));
  EXPECT_EQ(rows(*screen), 8);  // a row for each picture
  std::filesystem::remove_all(folder);
}

TEST(ChatRowLayoutTest, PicturesAreScaledIntoAThirdOfTheWidth) {
  // In a width of 320 a picture gets at most 320 / 3, about 106.7, and the row adds 40 to its
  // height. A 600 by 300 picture becomes 106.7 by 53.3 in a row of 93.3. A 100 by 1000 one is
  // limited by height to 20 by 200, giving 240. A 60 by 60 one keeps its size. One without a width
  // still gets a row of 46.
  struct Case {
    double w, h, shownWidth, rowHeight;
  } cases[] = {
      {600, 300, 320.0 / 3, 320.0 / 6 + 40},
      {100, 1000, 20, 240},
      {60, 60, 60, 100},
      {0, 50, 0, 46},
  };
  for (const Case& c : cases) {
    // The second value is the height of the row and not of the picture, so it includes the space
    // around it.
    auto [width, height] = QKLChatCellLayoutManager::imageLayout(320, c.w, c.h);
    EXPECT_NEAR(width, c.shownWidth, 0.01) << c.w << "x" << c.h;
    EXPECT_NEAR(height, c.rowHeight, 0.01) << c.w << "x" << c.h;
  }
}

// Every bubble holds its text: rows are measured at the screen's width, also those first measured
// before the screen had its size, and as the bubble's label lays the text out.
TEST_F(ChatScreenTest, EveryBubbleHoldsTheLinesItsLabelDraws) {
  // The sentence mixes Chinese, a phone number, a web address and English, so its beginnings end
  // inside words, links and punctuation.
  const QString whole = QStringLiteral(
      "谢谢老师！我的电话是 13800000011，班级相册在 https://www.example.com/album ，明天见。Thank you, see you tomorrow!");
  int64_t time = 1'700'000'000'000;
  // Each beginning of the sentence becomes a message, so wrapping is tested one character at a
  // time. The times are a second apart, which keeps ids distinct and adds no time rows.
  for (qsizetype length = 1; length <= whole.size(); ++length) {
    const std::string text = whole.left(length).toStdString();
    client_->addStored(textFrom(length % 2 ? "20011" : "20001", "20011", time += 1000, text), true, false);
  }
  // Rows of one height but bubbles of different widths, which a reload deals out to other cells.
  for (const char* text : {"王老师您好，孩子今天发烧请假一天", "好的，祝孩子早日康复", "谢谢老师！我的电话是 13800000011"}) {
    client_->addStored(textFrom("20011", "20011", time += 1000, text), true, false);
  }
  auto screen = show();
  TableView* table = screen->tableView();
  auto holdsItsText = [&](int row) {
    auto* cell = cellAt<QKLTextChatTableViewCell>(*screen, row);
    if (!cell) return false;
    QKLAttributedLabel* label = cell->content();
    const std::string text = label->text().toStdString();
    // Three things have to hold: the text at the label's width is no taller than the label, the
    // label is as wide as the text needs within 260, and its lower edge lies inside the row. The
    // first allows 0.01 for rounding.
    EXPECT_LE(label->sizeThatFits(QSizeF(label->width(), 0)).height(), label->height() + 0.01) << text;
    EXPECT_GE(label->width(), label->sizeThatFits(QSizeF(260, 0)).width()) << text;
    EXPECT_LE(label->mapTo(cell, QPoint(0, label->height())).y(), cell->height()) << text;
    return true;
  };
  int checked = 0;
  // The number of rows is read again on each pass, because scrolling near the top loads older
  // pages and the table grows from its first twenty rows.
  for (int row = 0; row < rows(*screen); ++row) {
    // A row has a cell only while it is near the view, so each one is scrolled to the middle
    // before it is measured.
    table->scrollToRow(IndexPath{0, row}, TableViewScrollPosition::kMiddle, false);
    test::settle();
    checked += holdsItsText(row);
  }
  // Rows without a text cell are not counted, so this makes sure that enough bubbles were
  // measured, from more than the first two pages.
  EXPECT_GT(checked, 40);
  for (int reload = 0; reload < 2; ++reload) {
    table->reloadData();
    test::settle();
    // The loop above ended at the newest row, so the last three are in view and must have cells
    // after each reload.
    for (int row = rows(*screen) - 3; row < rows(*screen); ++row) EXPECT_TRUE(holdsItsText(row)) << row;
  }
}

}  // namespace
}  // namespace qkl
