// Tour entries of the messages tab: a teacher's rows with the collapsed chat row and a banner, a
// parent's two conversations while the chat is offline (with a draft), the publish menu of both
// types and the school staff's feature guide; the chat screen one to one and in a group, with the
// emotion keyboard and the photo sheet.

#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <filesystem>
#include <memory>

#include "TourRegistry.h"
#include "chat/SessionCountSource.h"
#include "chat/screens/QKLChatListViewController.h"
#include "chat/screens/QKLChatViewController.h"
#include "common/screens/InputBar.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "chat/screens/QKLGroupInfoViewController.h"
#include "chat/screens/QKLSessionListPublishView.h"
#include "chat/screens/QKLSessionListViewController.h"
#include "common/screens/FeatureGuideView.h"
#include "devserver/counts/ShellService.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TabBarController.h"
#include "ui/View.h"

namespace qkl::tour::chat_tour {
namespace {

// The counts that came with the demo list, as the push manager would hold them.
class DemoSessionCounts : public SessionCountSource {
 public:
  // Gives null for a key that was never stored, otherwise a list of exactly one count. The list is
  // new on each call, but its entry is the stored object itself, not a copy.
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto found = counts_.find(key);
    if (found == counts_.end()) return nullptr;
    return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, found->second);
  }
  // Fixed whatever the map holds: a count stored through updatePushDataWithUserCount under the
  // same key does not change this answer.
  std::shared_ptr<VQCount> totalNoticeCount() const override {
    return VQCount::initWithKey("main.classNotice", 2, std::string("3"), std::string("周五下午召开家长会"), 1700000200);
  }
  // Stores the count under its own key, so a second count with that key replaces the first. A null
  // count or one without a key is dropped, as the key is read through a dereference.
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    if (count && count->key()) counts_[*count->key()] = count;
  }
  void syncPush() override {}
  void noticeTabbarToUpdateRedDot() override {}
  // Never emits, so a screen listening here keeps what it got from the other calls.
  Signal<Counts> remoteNoticePluginFeed() const override { return Signal<Counts>::never(); }
  void clearPluginKey(const std::string&) override {}

 private:
  // Empty at the start and filled only by updatePushDataWithUserCount, so every fetch gives null
  // until then.
  std::map<std::string, std::shared_ptr<VQCount>> counts_;
};

// Makes a text message whose sender is the conversation itself, which suits an incoming one-to-one
// message; chatScene overwrites `from` for the rest. The id is chatter plus time, for example
// "20011-1700000000000", so two messages of one conversation need different times or their ids
// collide.
ImMessagePtr message(const std::string& chatter, int type, int64_t time, const std::string& text) {
  auto made = std::make_shared<ImMessage>();
  made->messageId = chatter + "-" + std::to_string(time);
  made->from = chatter;
  made->conversationChatter = chatter;
  made->messageType = type;
  made->timestamp = time;
  made->messageBodies = {makeTextBody(text)};
  return made;
}

// Looks a user up in a fixed table and builds a new person on each call, so a change to one result
// does not show in the next. An id outside the table, such as 20003, gives null.
std::shared_ptr<QKLPerson> demoPerson(int64_t id) {
  static const std::map<int64_t, std::pair<std::string, int32_t>> people{
      {20011, {"李妈妈", 0}}, {20041, {"陈爸爸", 0}}, {20001, {"王老师", 1}}, {20021, {"张小明", 2}}, {20005, {"安老师", 1}}};
  auto found = people.find(id);
  if (found == people.end()) return nullptr;
  auto person = std::make_shared<QKLPerson>();
  person->setUserId(id);
  person->setName(found->second.first);
  person->setRole(found->second.second);
  return person;
}

// Owns everything the services point into. Members are destroyed in reverse order, so `storage`
// must stay declared before `drafts`, which is built on a reference to it, and before `chat`,
// whose store lookup leads back to it.
struct Demo {
  std::unique_ptr<QKLStorageManager> storage;
  std::unique_ptr<DraftManager> drafts;
  std::shared_ptr<FakeImClient> client = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat;
  devserver::ShellService shell;
};

// Builds a banner that needs no network. The label is a child of the view, so it is deleted with
// it.
BannerStrip demoBanner() {
  auto* view = new View();
  view->setBackgroundColor(QColor(0x4a, 0x90, 0xe2));
  auto* label = new QLabel(QStringLiteral("  春季运动会 · 报名开始啦"), view);
  label->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
  label->setGeometry(0, 0, 375, 138);
  BannerStrip strip;
  strip.view = view;
  // Calls back before returning, since nothing has to be loaded. The check is needed because
  // calling an empty std::function throws.
  strip.fetch = [](std::function<void()> done) {
    if (done) done();
  };
  strip.count = [] { return int64_t{1}; };
  return strip;
}

// The services of `userId` in `role`, with conversations of `chatters`, signed in to the chat or
// not.
ChatScreenServices demoServices(int64_t userId, int32_t role, std::vector<std::string> chatters, bool online, bool banner,
                                std::string school) {
  // Shared, because the closures below hold it; the raw pointers put into the services stay valid
  // only as long as one of those closures lives.
  auto demo = std::make_shared<Demo>();
  QKLStorageManager::Environment environment;
  environment.libraryFolder = std::filesystem::temp_directory_path() / "qkl-tour-chat";
  environment.databaseVersion = [] { return int64_t{1}; };
  environment.shortVersion = [] { return std::string("1.0"); };
  demo->storage = std::make_unique<QKLStorageManager>(environment);
  demo->storage->setUserDB(FakeKeyValueStore::create("tour"));
  demo->drafts = std::make_unique<DraftManager>(*demo->storage);
  // The lookup ignores the id it is asked about, so the shell sees every user in the role of the
  // signed-in one.
  demo->shell.setRoleOf([role](int64_t) { return std::optional<int32_t>(role); }, "https://127.0.0.1:8444");
  // Milliseconds. Each conversation moves it on by one hour before use, so the first message is at
  // 1700003600000 and the last chatter in the list has the newest one.
  int64_t time = 1700000000000;
  for (const auto& chatter : chatters) {
    // A chatter is a group when its name begins with "class": "class301" is one, while "admin" and
    // "20011" are single conversations.
    const bool group = chatter.rfind("class", 0) == 0;
    demo->client->addStored(message(chatter, group ? kImGroupChat : kImChat, time += 3'600'000,
                                    group ? "明天记得带运动服" : "王老师您好，孩子今天有点发烧"),
                            true, false);
    // The same five people in each group, given as text because the chat client's ids are strings.
    // They are the five that demoPerson can name, so no member lacks a person.
    const std::vector<std::string> members{"20011", "20001", "20021", "20041", "20005"};
    if (group) {
      // Only "class301" has a name of its own here; another "class" chatter gets the second name,
      // so a third group would need a further case.
      demo->client->serverGroups.push_back(
          std::make_shared<ImGroup>(ImGroup{chatter, chatter == "class301" ? "三年级一班" : "三年级二班", members, members}));
    }
  }
  QKLChatManager::Environment chat;
  chat.client = demo->client;
  // Weak on purpose: the Demo owns the chat manager and the manager holds this closure, so a
  // strong pointer would form a cycle and neither would be freed. Once the Demo is gone the store
  // is reported as null.
  chat.userStore = [weak = std::weak_ptr<Demo>(demo)] {
    auto live = weak.lock();
    return live ? live->storage->userDB() : nullptr;
  };
  chat.loginUserId = [userId] { return std::optional<int64_t>(userId); };
  chat.imPassword = "demo";
  chat.personWithUID = demoPerson;
  demo->chat = QKLChatManager::create(chat);
  // Comes after the stored messages and groups, so they are in the client before the login begins.
  // Without it the manager stays as created, which is how the offline scenes start.
  if (online) demo->chat->asyncLogin();
  // The draft goes to the last chatter, the one with the newest message as well. The check guards
  // back(), which is undefined on an empty list, and some scenes pass no chatters.
  if (!chatters.empty()) demo->drafts->setDraft(std::string("明天上午九点可以吗？"), chatters.back());

  ChatScreenServices services;
  // Answers each request at once through the in-process shell, acting as `userId`: the request is
  // encoded, handled, and the body of the reply emitted. No reply turns into an emitted null, not
  // into silence. The captured pointer also keeps the Demo alive.
  services.model.sender = [demo, userId](std::shared_ptr<ProtocolStruct> request) {
    auto reply = demo->shell.asService()(request->command(), request->encode(), userId);
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply ? reply->body : nullptr);
  };
  // Plain pointers into the Demo. They are good only while a copy of the model's closures, and
  // with them the Demo, still exists.
  services.model.storage = demo->storage.get();
  services.model.drafts = demo->drafts.get();
  services.model.counts = std::make_shared<DemoSessionCounts>();
  services.model.chat = demo->chat;
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(userId);
  user->setNickName(std::string(userId == 20001 ? "王老师" : "李妈妈"));
  user->setRole(role);
  user->setSchoolName(school);
  services.model.loginUser = [user] { return user; };
  services.appName = "QKL";
  // Left unset when no banner is wanted. The closure ignores both arguments and makes a new view
  // on each call.
  if (banner) services.makeBanner = [](uint64_t, std::function<void(const std::string&)>) { return demoBanner(); };
  // Static because the services keep its address after this function returns. All scenes of one
  // run therefore share it.
  static UserDefaults defaults(std::filesystem::temp_directory_path() / "qkl-tour-chat-guide.json");
  // The file stays on disk between runs, so the guide's key is cleared on every call; otherwise a
  // mark left by an earlier scene or run would still be there.
  defaults.removeObjectForKey(FeatureGuideView::defaultsKey(QKLSessionListViewController::kGuideKey));
  services.userDefaults = &defaults;
  // The demo outlives the screen: the services hold it.
  services.model.tabBar1 = [demo] { return std::optional<std::string>("消息"); };
  // Must follow the creation of the chat manager above, as the shared pointer is copied here and
  // would otherwise be null.
  services.groupInfo.chat = demo->chat;
  services.groupInfo.personWithUID = demoPerson;
  return services;
}

// Builds the main window of the program in small: the session list in a navigation as the first
// tab, then three blank screens that only fill the tab bar. No step is given for after showing;
// callers set afterShown on the result when they need one.
TourScene sessionScene(int64_t userId, int32_t role, std::vector<std::string> chatters, bool online, bool banner,
                       std::string school = "阳光实验小学") {
  auto screen = std::make_shared<QKLSessionListViewController>(demoServices(userId, role, chatters, online, banner, school));
  auto navigation = std::make_shared<NavigationController>(screen);
  navigation->tabBarItem()->setTitle("消息");
  navigation->tabBarItem()->setImageName("icon_msg_normal");
  auto tabs = std::make_shared<TabBarController>();
  // The navigation has to come first, since sessionScreen looks for the session list in the front
  // tab.
  std::vector<std::shared_ptr<ViewController>> controllers{navigation};
  for (const char* title : {"班级圈", "学习", "我的"}) {
    auto other = std::make_shared<ViewController>();
    other->tabBarItem()->setTitle(title);
    controllers.push_back(other);
  }
  tabs->setViewControllers(controllers);
  return TourScene{tabs, {}};
}

// Finds the session list again from the root that afterShown receives, undoing the nesting of
// sessionScene: tabs, first tab, bottom of its stack. It takes the bottom screen, so a screen
// pushed on top does not hide it. A root of another shape gives null, which callers check.
QKLSessionListViewController* sessionScreen(ViewController& root) {
  auto* tabs = dynamic_cast<TabBarController*>(&root);
  auto* navigation = tabs ? dynamic_cast<NavigationController*>(tabs->viewControllers().front().get()) : nullptr;
  return navigation ? dynamic_cast<QKLSessionListViewController*>(navigation->viewControllers().front().get()) : nullptr;
}

// Lets time pass while events are still handled, so timers, animations and queued calls go on; a
// plain sleep would freeze them. Code after a call must expect that the screens have changed in
// between.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Role 3 is signed in as user 20003, other roles as 20001. The menu is opened only after the
// screen is shown, through the button's own action.
TourScene menuScene(int32_t role) {
  TourScene scene = sessionScene(role == 3 ? 20003 : 20001, role, {"20011", "20041"}, true, false);
  scene.afterShown = [](ViewController& root) {
    QKLSessionListViewController* screen = sessionScreen(root);
    // The emptiness check has to precede front() on the next line. Without a button the picture
    // simply shows the list.
    if (!screen || screen->navigationItem()->rightBarButtonItems().empty()) return;
    screen->navigationItem()->rightBarButtonItems().front()->action();
    // Jumps to the end of the opening animation, so the picture does not depend on how far it had
    // got.
    screen->publishView()->finishAnimations();
  };
  return scene;
}

QKL_TOUR_ENTRY("chat_conversation_list", [] {
  auto services = demoServices(20001, 1, {"class301", "class302", "admin", "20011", "20041"}, true, false, "阳光实验小学");
  // An empty screen below the list, so that the list is pushed onto a stack and not its root.
  auto root = std::make_shared<ViewController>();
  root->setTitle("阳光实验小学");
  auto navigation = std::make_shared<NavigationController>(root);
  navigation->pushViewController(std::make_shared<QKLChatListViewController>(services), false);
  return TourScene{navigation, {}};
});
QKL_TOUR_ENTRY("chat_group_info", [] {
  auto services = demoServices(20001, 1, {"class301"}, true, false, "阳光实验小学");
  auto root = std::make_shared<ViewController>();
  root->setTitle("三年级一班");
  TourScene scene{std::make_shared<NavigationController>(root), {}};
  // The closure captures the whole services and not just groupInfo: groupInfo holds the chat
  // manager but not the Demo, and without the Demo the manager's store lookup gives null.
  scene.afterShown = [services](ViewController& shown) {
    auto info = std::make_shared<QKLGroupInfoViewController>(services.groupInfo);
    // The id matches the group that demoServices created from the chatter "class301". It is set
    // before the push, so the screen already knows its group when it appears.
    info->setGroupId("class301");
    info->setGroupTitle("三年级一班");
    if (auto* navigation = dynamic_cast<NavigationController*>(&shown)) navigation->pushViewController(info, false);
    wait(100);
  };
  return scene;
});
QKL_TOUR_ENTRY("chat_session_list_teacher", [] {
  // Oldest first: the two groups get hours one and two, "admin" hour three and "20011" hour four,
  // which also makes "20011" the one with the draft.
  return sessionScene(20001, 1, {"class301", "class302", "admin", "20011"}, true, true);
});
QKL_TOUR_ENTRY("chat_session_list_parent_offline", [] {
  // Signed in once, so the rows are kept, then signed out: the rows carry the offline mark.
  TourScene scene = sessionScene(20011, 0, {"20001", "20041"}, true, false, "一所名字很长很长很长很长很长很长的实验小学");
  scene.afterShown = [](ViewController& root) {
    QKLSessionListViewController* screen = sessionScreen(root);
    if (!screen || !screen->viewModel()->services().chat) return;
    // The 50 ms let the effects of the logout be handled first; the reload then builds the rows
    // again in the signed-out state.
    screen->viewModel()->services().chat->logout();
    wait(50);
    screen->tableView()->reloadData();
  };
  return scene;
});
QKL_TOUR_ENTRY("chat_publish_menu_teacher", [] { return menuScene(1); });
QKL_TOUR_ENTRY("chat_publish_menu_staff", [] { return menuScene(3); });
QKL_TOUR_ENTRY("chat_feature_guide", [] {
  // No chatters, so neither messages nor a draft are stored. demoServices has just cleared the
  // guide's key, and the wait below gives the guide 450 ms to appear.
  TourScene scene = sessionScene(20003, 3, {}, true, true);
  scene.afterShown = [](ViewController&) { wait(450); };
  return scene;
});

// A demo photo of `color` with a caption, written once into the tour's picture folder.
std::string demoPicture(const std::string& name, QColor color, int width, int height) {
  // chatScene lets images be opened by looking for this folder name in their path, so the two
  // strings must change together.
  const auto folder = std::filesystem::temp_directory_path() / "qkl-tour-chat-pictures";
  std::filesystem::create_directories(folder);
  // The path depends on the name alone: a second call with the same name overwrites the picture,
  // and two pictures in one scene need different names.
  const auto path = folder / (name + ".jpg");
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(color);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  // A sixth of the height, rounded down: 53 pixels for a picture 320 high, 70 for one 420 high.
  font.setPixelSize(height / 6);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdString(name));
  // Ends the painting before the image is saved, so that no painter is still active on it.
  painter.end();
  image.save(QString::fromStdString(path.string()), "JPEG", 90);
  return path.string();
}

// Starts from an empty text message and swaps its body for the picture. The id gets "-picture-"
// and the sender, so it differs from a text of the same time.
ImMessagePtr pictureMessage(const std::string& from, const std::string& chatter, int type, int64_t time, const std::string& path,
                            int width, int height) {
  auto made = message(chatter, type, time, "");
  made->messageId = from + "-picture-" + std::to_string(time);
  made->from = from;
  auto body = std::make_shared<ImMessageBody>();
  body->kind = ImBodyKind::kImage;
  // Full picture and thumbnail are one local file, and the thumbnail is marked as downloaded, so
  // the message is complete without a transfer.
  body->localPath = path;
  body->thumbnailLocalPath = path;
  body->thumbnailDownloadStatus = kImDownloadDone;
  // Must be the real size of the file; chatScene passes the same numbers here and to demoPicture.
  body->width = width;
  body->height = height;
  made->messageBodies = {body};
  return made;
}

// The chat of teacher 20001 with `chatter`: texts of both sides an hour or more apart (time
// rows), a link and a phone number, pictures of both sides, a text being sent and a failed one.
TourScene chatScene(const std::string& chatter, bool group, bool online, std::function<void(QKLChatViewController&)> after = {}) {
  // No chatters are passed, so demoServices stores no messages and no draft; the conversation is
  // filled below with both sides.
  auto services = demoServices(20001, 1, {}, online, false, "阳光实验小学");
  // An unchecked cast that holds because demoServices always puts a FakeImClient into the manager.
  auto demo = std::static_pointer_cast<FakeImClient>(services.model.chat->client());
  const int type = group ? kImGroupChat : kImChat;
  int64_t time = 1700000000000;
  // Finishes a message and stores it. `from` is always overwritten, because message() had set it
  // to the conversation; the sender's name is filled in groups only.
  auto add = [&](ImMessagePtr made, const std::string& from, bool incoming, int state) {
    made->from = from;
    if (group) made->groupSenderName = from;
    made->deliveryState = state;
    demo->addStored(made, incoming, true);
  };
  // In a group the chatter is the class, so a parent has to be named as the speaker; one to one,
  // the chatter is the speaker.
  const std::string other = group ? "20011" : chatter;
  add(message(chatter, type, time, "王老师您好，孩子今天有点发烧，想请假一天"), other, true, kImDelivered);
  add(message(chatter, type, time += 60'000, "好的，祝孩子早日康复"), "20001", false, kImDelivered);
  // Two hours after the reply, against one minute between the first two messages. Every step must
  // move the time on, because the ids of the texts differ by time alone.
  add(message(chatter, type, time += 2 * 3'600'000, "我的电话是 13800000011，班级相册在 https://www.example.com/album"), other, true,
      kImDelivered);
  add(pictureMessage(other, chatter, type, time += 30'000, demoPicture("操场", QColor(0x3a, 0x8f, 0x5c), 480, 320), 480, 320), other,
      true, kImDelivered);
  if (group) add(message(chatter, type, time += 20'000, "收到，谢谢老师"), "20021", true, kImDelivered);
  add(pictureMessage("20001", chatter, type, time += 30'000, demoPicture("作业", QColor(0x4a, 0x6f, 0xb5), 300, 420), 300, 420),
      "20001", false, kImDelivered);
  // chat_long_press_menu looks for this message from the bottom of the table, so it should remain
  // the last failed text.
  add(message(chatter, type, time += 30'000, "这条没有发出去"), "20001", false, kImDeliveryFailed);
  add(message(chatter, type, time += 30'000, "正在发送的消息"), "20001", false, kImDelivering);
  // Only paths inside the tour's picture folder pass; other addresses, such as the album link in
  // the text above, are refused.
  services.mayOpenImage = [](const std::string& address) { return address.find("qkl-tour-chat-pictures") != std::string::npos; };
  services.groupInfo.personWithUID = demoPerson;
  auto root = std::make_shared<ViewController>();
  root->setTitle("消息");
  TourScene scene{std::make_shared<NavigationController>(root), {}};
  // Everything is captured by value, since this runs after chatScene has returned and its
  // reference parameter may be gone. The services keep the Demo alive until then.
  scene.afterShown = [services, chatter, group, after](ViewController& shown) {
    auto screen = std::make_shared<QKLChatViewController>(services);
    screen->setChatter(chatter);
    screen->setIsGroup(group);
    screen->setTitle(group ? "三年级一班" : "李妈妈");
    // Chatter, kind, title and this flag are all set before the push, which is when the screen
    // comes into use.
    screen->setHidesBottomBarWhenPushed(true);
    if (auto* navigation = dynamic_cast<NavigationController*>(&shown)) navigation->pushViewController(screen, false);
    // First 150 ms for the screen to settle, so `after` finds its rows in place, then 400 ms for
    // what `after` started, such as a sliding panel, to finish.
    wait(150);
    if (after) after(*screen);
    wait(400);
  };
  return scene;
}

QKL_TOUR_ENTRY("chat_one_to_one", [] { return chatScene("20011", false, true); });
QKL_TOUR_ENTRY("chat_group_offline", [] { return chatScene("class301", true, false); });
// Signed in again from the banner: "登录成功" while the banner slides up, held half-way.
QKL_TOUR_ENTRY("chat_banner_signed_in_sliding", [] {
  return chatScene("20011", false, false, [](QKLChatViewController& screen) {
    screen.relogin();
    // Handles events until the animation exists. The number of rounds is limited, at most 5 ms
    // each and so about two seconds, so a login that brings no animation cannot hang the tour.
    for (int i = 0; i < 400 && !screen.bannerAnimation(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (QVariantAnimation* slide = screen.bannerAnimation()) {
      // Paused first, as chatScene still waits 400 ms after this and a running slide would move on
      // past the middle.
      slide->pause();
      slide->setCurrentTime(QKLChatViewController::kBannerAnimationMs / 2);
    }
  });
});
QKL_TOUR_ENTRY("chat_emotion_keyboard", [] {
  return chatScene("20011", false, true, [](QKLChatViewController& screen) { screen.switchEmoji(); });
});
// The long-press menu of the failed text: "复制", "重新发送", "删除". The menu is a pop-up of its own,
// so the picture shows it in place inside the screen.
QKL_TOUR_ENTRY("chat_long_press_menu", [] {
  return chatScene("20011", false, true, [](QKLChatViewController& screen) {
    TableView* table = screen.tableView();
    // Goes from the last row up and takes the first text cell in state 3. Pictures and other kinds
    // of row fail the cast and are passed over.
    for (int row = table->numberOfRows(0) - 1; row >= 0; --row) {
      auto* cell = qobject_cast<QKLTextChatTableViewCell*>(table->cellForRow(IndexPath{0, row}));
      if (!cell || cell->state() != 3) continue;
      QMenu* menu = cell->showMenu();
      if (!menu) return;
      menu->hide();
      // Turns the pop-up window into an ordinary child of the screen. Qt hides a widget when its
      // parent changes, hence the show() further down.
      menu->setParent(screen.view(), Qt::Widget);
      // The size must be settled before the menu is placed, as its width and height enter the
      // position.
      menu->adjustSize();
      const QPoint anchor = cell->content()->mapTo(screen.view(), QPoint(cell->content()->width() / 2, 0));
      // Centred above the bubble with a gap of 4, but never above the top edge. With an anchor at
      // (200, 300) and a menu of 160 by 40 it lands at (120, 256); with the anchor at y 30 the
      // result -14 becomes 0.
      menu->move(anchor.x() - menu->width() / 2, std::max(0, anchor.y() - menu->height() - 4));
      menu->show();
      menu->raise();
      return;
    }
  });
});
QKL_TOUR_ENTRY("chat_photo_sheet", [] {
  // The sheet is opened after the first wait in chatScene, and the second wait gives it time to
  // come up.
  return chatScene("20011", false, true, [](QKLChatViewController& screen) { screen.sendPhoto(); });
});

}  // namespace
}  // namespace qkl::tour::chat_tour
