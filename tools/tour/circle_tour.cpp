// Tour entries of the class circle's feed rows: posts with a long text folded to six lines, one,
// two, four, five and nine photos, likers and comments (the more-comments row), a shared link,
// and the user's own placeholder whose sending was given up.

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "TourBannerStrip.h"
#include "TourRegistry.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/ClassCircleWriteViewController.h"
#include "common/screens/FeedCells.h"
#include "circle/screens/FeedTableController.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "circle/screens/QKLMyPostsController.h"
#include "common/PhotoPicker.h"
#include "common/screens/BannerStrip.h"
#include "platform/UserDefaults.h"
#include "protocol/vq/VqTypes.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/ScreenRegistry.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "common/QKLLinkTextAddition.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"

namespace qkl::tour::circle_tour {
namespace {

// The signed-in user in all these scenes. Posts and people made with this id count as the user's
// own, so it must agree with what loginUserId returns.
constexpr int64_t kMe = 20001;

// An empty tag is not set at all, so the user has no tag rather than a blank one.
std::shared_ptr<QKLUserInfo> person(int64_t id, const std::string& name, const std::string& tag = {}) {
  auto u = std::make_shared<QKLUserInfo>();
  u->setUserId(id);
  u->setNickName(name);
  if (!tag.empty()) u->setTag(tag);
  return u;
}

// Makes a post whose details all follow from its id and the given numbers, so every run gives the
// same picture. A list asked for with 0 entries is set but empty, while an empty text leaves the
// content unset.
std::shared_ptr<QKLFeed> post(int64_t id, std::shared_ptr<QKLUserInfo> author, const std::string& text, int photos,
                              int likers, int comments) {
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(id);
  feed->setUuid("tour-" + std::to_string(id));
  feed->setUser(std::move(author));
  // Seconds. A higher id is an older post, one hour for each step: id 11 gives 1765660400. Lists
  // with rising ids therefore run from newest to oldest.
  feed->setCreateTime(1765700000 - id * 3600);
  if (!text.empty()) feed->setContent(linkTextWithString(text));
  auto list = std::make_shared<std::vector<std::string>>();
  // One address per photo, made of the post's id and the index, for example "14-0.jpg" to
  // "14-8.jpg" for nine photos, so none repeats within a scene's list.
  for (int i = 0; i < photos; ++i) list->push_back("http://img.demo.cn/circle/" + std::to_string(id) + "-" + std::to_string(i) + ".jpg");
  feed->setPhotoList(list);
  auto likes = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  const char* names[] = {"李妈妈", "张爸爸", "陈妈妈", "赵爸爸", "刘妈妈"};
  // Ids rise with each liker while the five names come round again, so more than five likers would
  // repeat names under new ids.
  for (int i = 0; i < likers; ++i) likes->push_back(person(20011 + i, names[i % 5]));
  feed->setLikeList(likes);
  feed->setLikeCount(likers);
  auto list2 = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (int i = 0; i < comments; ++i) {
    auto comment = std::make_shared<QKLComment>();
    // Both id and name come round after five, so the sixth comment is by the same person as the
    // first.
    comment->setUser(person(20011 + i % 5, names[i % 5]));
    comment->setContent(linkTextWithString(i % 3 == 0 ? "孩子们玩得真开心！" : "谢谢王老师的照片"));
    // Comments 1, 5, 9 and so on, counted from 0, are replies to the teacher. A post with three
    // comments thus has one reply, in the middle.
    if (i % 4 == 1) comment->setReply(person(kMe, "王老师"));
    list2->push_back(comment);
  }
  feed->setCommentList(list2);
  // 0, 1 or 2, taken from the id: post 13 has 1, post 14 has 2, post 15 has none.
  feed->setCollectedCount(id % 3);
  return feed;
}

// Builds the feed table straight from layouts, without the circle screen or its requests. With
// `placeholderFirst`, a post that could not be sent stands on top.
std::shared_ptr<ViewController> feedRows(bool placeholderFirst) {
  auto services = std::make_shared<FeedRowServices>();
  services->loginUserId = [] { return kMe; };
  services->measurer = std::make_shared<QtTextMeasurer>();
  auto teacher = person(kMe, "王老师", "班主任");
  std::vector<std::shared_ptr<QKLFeed>> feeds;
  if (placeholderFirst) {
    // Id 0 marks the post as not yet on the server; the loop below recognises it by that. Its time
    // is the base time itself, newer than all the others.
    auto pending = post(0, teacher, "今天的手工课作品，请家长们欣赏。", 2, 0, 0);
    // Replaces the "tour-0" that post() had set.
    pending->setUuid("3f2b8c1e-5d4a-4e6f-9a7b-1c2d3e4f5a6b");
    feeds.push_back(pending);
  }
  // Six line breaks make seven lines, so the text passes the six-line fold even if no line wraps.
  feeds.push_back(post(11, teacher,
                       "春游通知：本周五全班同学去植物园春游，请家长为孩子准备好午餐、饮用水和雨具。\n"
                       "集合时间：早上七点半，在学校南门集合。\n请穿运动鞋，不要携带贵重物品。\n"
                       "活动结束后统一乘车返回学校，预计下午三点到校。\n请家长准时接孩子。\n如有疑问请联系班主任。\n"
                       "谢谢大家的配合！",
                       0, 5, 0));
  feeds.push_back(post(12, person(20011, "李妈妈"), "", 1, 0, 1));
  feeds.push_back(post(13, teacher, "运动会的精彩瞬间", 4, 2, 3));
  // Four photos and few comments here, nine photos and 25 comments in the next post, to show both
  // a short comment list and one too long to be shown whole.
  feeds.push_back(post(14, teacher, "", 9, 3, 25));
  auto shared = post(15, teacher, "推荐一个亲子活动", 0, 0, 0);
  // The type and the share object are set together; the post has no photos, so the link stands
  // below the text alone.
  shared->setFeedType(1);
  auto share = std::make_shared<QKLShare>();
  share->setTitle("亲子阅读月活动");
  share->setJumpUrl("qkl://activity?activityId=7");
  shared->setShare(share);
  feeds.push_back(shared);
  std::vector<std::shared_ptr<FeedLayoutManager>> layouts;
  for (const auto& feed : feeds) {
    // One layout per feed, in the same order, all sharing one set of services and so one text
    // measurer.
    auto layout = std::make_shared<FeedLayoutManager>(services);
    layout->fillWithFeed(feed, false);
    // Only the placeholder has id 0, so only it shows as failed. Without the placeholder no row
    // does.
    layout->sendFailed = feed->feedId() == 0;
    layouts.push_back(layout);
  }
  auto screen = std::make_shared<FeedTableController>();
  screen->setTitle("班级圈");
  screen->setLayouts(std::move(layouts));
  return std::make_shared<NavigationController>(screen);
}

QKL_TOUR_ENTRY("circle_feed_rows", [] { return TourScene{feedRows(true), {}}; });

// The screens' services over canned answers: the demo posts, and messages on the teacher's posts.
CircleScreenServices tourServices(bool empty, int64_t unread) {
  CircleScreenServices services;
  auto rows = std::make_shared<FeedRowServices>();
  rows->loginUserId = [] { return kMe; };
  rows->measurer = std::make_shared<QtTextMeasurer>();
  services.rows = rows;
  auto teacher = person(kMe, "王老师", "·教师");
  services.models.loginUser = [teacher] { return teacher; };
  // Picks the answer by the class of the request and replies at once. Replies are built anew each
  // time, so what a screen changes in one does not reach the next; only the teacher object is
  // shared.
  services.models.send = [empty, teacher](std::shared_ptr<ProtocolStruct> request) -> Signal<std::shared_ptr<ProtocolStruct>> {
    if (std::dynamic_pointer_cast<QKLGetFeedListReq>(request)) {
      auto page = std::make_shared<QKLGetFeedListRsp>();
      auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
      if (!empty) {
        auto scoped = post(21, teacher, "今天的课堂小实验，孩子们都很认真。", 4, 2, 3);
        // Only this post carries a scope line, so the list shows a row with it and rows without.
        scoped->setScope(linkTextWithString("发布到：三年级一班、三年级二班"));
        list->push_back(scoped);
        list->push_back(post(22, person(20011, "李妈妈"), "谢谢老师们的辛苦付出！", 1, 1, 2));
        list->push_back(post(23, teacher, "", 9, 5, 25));
      }
      page->setFeedList(list);
      // An empty list must not promise more. Otherwise more is promised, and since the request is
      // not looked at, a further page holds the same three posts again.
      page->setHasMore(!empty);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(page);
    }
    if (std::dynamic_pointer_cast<QKLGetMyFeedListReq>(request)) {
      auto page = std::make_shared<QKLGetMyFeedListRsp>();
      auto list = std::make_shared<std::vector<std::shared_ptr<QKLMiniFeed>>>();
      const char* names[] = {"李妈妈", "张小明", "陈爸爸"};
      // Six messages, ten minutes apart, newest first, with types 1, 2, 3, 1, 2, 3. Only those of
      // type 1 have a text, and the fourth is also a reply.
      for (int i = 0; i < 6; ++i) {
        auto message = std::make_shared<QKLMiniFeed>();
        message->setFeedId(500 + i);
        message->setUser(person(20011 + i, names[i % 3]));
        message->setCreateTime(1765700000 - i * 600);
        message->setType(i % 3 + 1);
        if (i % 3 == 0) message->setContent(linkTextWithString("孩子们玩得真开心！"));
        if (i == 3) message->setReply(person(20021, "张小明"));
        // The post the message is about alternates: even ones point to post 21, which has a text
        // and no photo, odd ones to post 22, which has one photo and no text.
        message->setOrigin(post(21 + i % 2, teacher, i % 2 ? "" : "今天的课堂小实验", i % 2, 0, 0));
        list->push_back(message);
      }
      page->setFeedList(list);
      page->setContext(std::make_shared<QKLCommonPageContext>());
      page->setHasMore(false);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(page);
    }
    if (auto asked = std::dynamic_pointer_cast<QKLGetFavoriteListReq>(request)) {
      auto page = std::make_shared<QKLGetFavoriteListRsp>();
      auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
      // The author follows the user asked about, so the same five posts serve both the teacher's
      // own album and a parent's.
      const auto author = asked->userId() == kMe ? teacher : person(asked->userId(), "李妈妈");
      // The photo counts 1, 2, 4, 5 and 9 run through the different arrangements; the posts lie an
      // hour apart.
      list->push_back(post(31, author, "今天的课堂小实验，孩子们都很认真。", 1, 0, 0));
      list->push_back(post(32, author, "", 2, 0, 0));
      list->push_back(post(33, author, "运动会的精彩瞬间", 4, 0, 0));
      list->push_back(post(34, author, "植物园春游", 5, 0, 0));
      list->push_back(post(35, author, "", 9, 0, 0));
      page->setFeedList(list);
      page->setHasMore(false);
      // 40 days before the base time, 1762244000, so well before the oldest post of the list,
      // which is only 35 hours back.
      page->setJoinTime(1765700000 - 40 * 86400);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(page);
    }
    if (std::dynamic_pointer_cast<QKLGetFeedReq>(request)) {
      auto reply = std::make_shared<QKLGetFeedRsp>();
      // Always post 41, whichever id was asked for; callers ask for 41 so that the two agree. Its
      // 30 comments give the detail enough rows to scroll.
      reply->setFeed(post(41, teacher, "运动会的精彩瞬间，感谢家长们的支持！", 4, 5, 30));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    }
    // A request of another kind gets no answer and no error, so the screen stays as if still
    // waiting.
    return Signal<std::shared_ptr<ProtocolStruct>>::never();
  };
  // The header: one banner and the home topics.
  services.makeBanner = [](uint64_t, std::function<void(const std::string&)>) {
    return tourBannerStrip("班级风采展示 · 亲子运动会", QColor(0x4A, 0x9F, 0x6E));
  };
  // Answers any request with the same six topics, as only one kind is expected from the header.
  services.topics.sender = [](std::shared_ptr<ProtocolStruct>) {
    auto reply = std::make_shared<VQGetNewsCategoryListRsp>();
    auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    for (const char* title : {"育儿", "学习", "健康", "安全", "阅读", "活动"}) {
      auto topic = std::make_shared<VQPlugin>();
      topic->setTitle(title);
      list->push_back(topic);
    }
    reply->setCategoryList(list);
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
  };
  // With 0 the counts source stays unset and not a source that reports zero.
  if (unread > 0) {
    auto count = std::make_shared<VQCount>();
    count->setKey("feed.newMyFeed");
    count->setType(2);
    // The value travels as text, so 120 becomes "120". The signal below gives this one list and
    // nothing after it.
    count->setValue(std::to_string(unread));
    auto counts = std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count);
    services.models.myFeedCounts = [counts] { return Signal<CircleServices::Counts>::just(counts); };
  }
  return services;
}

// Puts the screen at the root of a navigation of its own. circle_writer relies on that when it
// casts the root back.
std::shared_ptr<ViewController> inNavigation(std::shared_ptr<ViewController> screen) {
  return std::make_shared<NavigationController>(std::move(screen));
}

QKL_TOUR_ENTRY("circle_tab", [] {
  // As the program makes it: by class name from the registry.
  ScreenRegistry registry;
  // Must come before instantiate, which finds the class by the name registered here. The registry
  // is local; the finished screen is kept by the navigation.
  registerCircleScreens(registry, tourServices(false, 3));
  return TourScene{inNavigation(registry.instantiate("ClassCircleViewController")), {}};
});
QKL_TOUR_ENTRY("circle_tab_many_messages", [] {
  // 120 messages against the 3 of circle_tab, to show a three-digit number.
  auto tab = std::make_shared<ClassCircleViewController>(tourServices(false, 120));
  tab->setTitle("班级圈");
  return TourScene{inNavigation(tab), {}};
});
QKL_TOUR_ENTRY("circle_tab_empty", [] {
  auto tab = std::make_shared<ClassCircleViewController>(tourServices(true, 0));
  tab->setTitle("班级圈");
  return TourScene{inNavigation(tab), {}};
});
QKL_TOUR_ENTRY("circle_tab_collection_guide", [] {
  // The first collection from the tab points at the last tab, where the user's album is.
  static const std::filesystem::path file = std::filesystem::temp_directory_path() / "qkl_tour_circle_defaults.json";
  // The file would outlast the run, so a guide already marked as shown would not appear again. It
  // is removed before the new defaults are opened on it.
  std::filesystem::remove(file);
  static UserDefaults* defaults = nullptr;
  // The services keep a plain pointer, so the object has to outlive this function. Each further
  // call deletes the previous one, so the screens of an earlier call must be gone by then. On the
  // first call the pointer is null and the delete does nothing.
  delete defaults;
  defaults = new UserDefaults(file);
  CircleScreenServices services = tourServices(false, 0);
  services.userDefaults = defaults;
  ScreenRegistry registry;
  registerCircleScreens(registry, services);
  // Asked for by its type, since the closure below needs the tab's layouts.
  auto tab = registry.instantiate<ClassCircleViewController>("ClassCircleViewController");
  auto tabs = std::make_shared<TabBarController>();
  auto plain = [](const char* title) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    return screen;
  };
  // Four tabs with the circle at index 1, which is the one selected below; the last one is what
  // the guide points at.
  tabs->setViewControllers({inNavigation(plain("消息")), inNavigation(tab), inNavigation(plain("发现")), inNavigation(plain("我的"))});
  tabs->setSelectedIndex(1);
  return TourScene{tabs, [tab](ViewController&) {
                     for (const auto& layout : tab->layouts()) {
                       // Takes the first post that is neither the user's own nor collected. Of the
                       // canned posts, 21 and 23 are the teacher's, so this is 22. It stops after
                       // one, since it is the first collection that brings the guide; with no
                       // layouts nothing happens.
                       if (!layout->isMine && !layout->isCollected) {
                         layout->collectAction(nullptr);
                         break;
                       }
                     }
                   }};
});
QKL_TOUR_ENTRY("circle_writer", [] {
  auto writer = std::make_shared<ClassCircleWriteViewController>(tourServices(false, 0));
  return TourScene{inNavigation(writer), [](ViewController& root) {
                     // Both casts are unchecked and hold because the scene was built just above as
                     // a navigation with the writer on top.
                     auto* navigation = static_cast<NavigationController*>(&root);
                     auto* screen = static_cast<ClassCircleWriteViewController*>(navigation->topViewController().get());
                     screen->textView()->setTextString("今天带孩子们去植物园春游，大家玩得很开心！");
                   }};
});
QKL_TOUR_ENTRY("circle_messages", [] {
  return TourScene{inNavigation(std::make_shared<MyMessageViewController>(tourServices(false, 0))), {}};
});

QKL_TOUR_ENTRY("circle_detail", [] {
  // The id is the one the canned reply carries.
  return TourScene{inNavigation(std::make_shared<QKLFeedDetailController>(tourServices(false, 0), 41)), {}};
});
QKL_TOUR_ENTRY("circle_album_own", [] {
  auto album = std::make_shared<QKLMyPostsController>(tourServices(false, 2));
  // The signed-in user's own id makes this the user's own album, unlike the next entry with 20011.
  // The user is set before the screen is shown.
  auto me = person(kMe, "王老师");
  album->setUserInfo(me);
  return TourScene{inNavigation(album), {}};
});
QKL_TOUR_ENTRY("circle_album_other", [] {
  auto album = std::make_shared<QKLMyPostsController>(tourServices(false, 0));
  album->setUserInfo(person(20011, "李妈妈"));
  return TourScene{inNavigation(album), {}};
});

// A comment's edit menu in the detail: "复制", and "删除" on the user's own. The menu is a pop-up
// of its own, so the picture shows it in place inside the screen.
QKL_TOUR_ENTRY("circle_comment_menu", [] {
  auto detail = std::make_shared<QKLFeedDetailController>(tourServices(false, 0), 41);
  // The menu can be made only after the detail is shown, as the rows must exist and be visible.
  // The closure holds the detail for that.
  return TourScene{inNavigation(detail), [detail](ViewController&) {
                     TableView* table = detail->tableView();
                     for (int row = 0; row < table->numberOfRows(0); ++row) {
                       // Rows that are not comments fail the cast and are skipped, so this finds
                       // the first comment on screen from the top.
                       auto* cell = dynamic_cast<QKLCommentCell*>(table->cellForRow(IndexPath{0, row}));
                       if (!cell || !cell->isVisible()) continue;
                       QMenu* menu = cell->showMenu();
                       // Gives up without a menu and does not try the next comment.
                       if (!menu) return;
                       menu->hide();
                       // As a child of the screen it is no longer a window of its own. Changing
                       // the parent hides it, so it has to be shown again after it is sized and
                       // placed.
                       menu->setParent(detail->view(), Qt::Widget);
                       menu->adjustSize();
                       const QPoint anchor = cell->mapTo(detail->view(), QPoint(cell->width() / 2, 0));
                       // Centred above the comment with a gap of 4 and kept below the top edge: an
                       // anchor at y 20 and a menu 40 high would give -24, which becomes 0.
                       menu->move(anchor.x() - menu->width() / 2, std::max(0, anchor.y() - menu->height() - 4));
                       menu->show();
                       menu->raise();
                       return;
                     }
                   }};
});

// Hands out the photos it is given.
class TourPicker : public PhotoPicker {
 public:
  explicit TourPicker(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}
  // Ignores the limit and calls back before returning, so the photos have already been delivered
  // when the caller goes on. circle_writer_photo_preview depends on this.
  void pickPhotos(int64_t, Completion completion) override { completion(files_); }

 private:
  std::vector<std::filesystem::path> files_;
};

// The writer's preview of a chosen photo, whole.
QKL_TOUR_ENTRY("circle_writer_photo_preview", [] {
  std::vector<std::filesystem::path> files;
  // One colour for each turn of the loop below; a fourth photo needs a fourth colour.
  const QColor colours[] = {QColor(0x4A, 0x9F, 0x6E), QColor(0xE0, 0x8A, 0x3C), QColor(0x42, 0x73, 0x9A)};
  for (int i = 0; i < 3; ++i) {
    QImage image(600, 450, QImage::Format_RGB32);
    image.fill(colours[i]);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(systemFont(64));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
    // Painting has to be over before the image is written.
    painter.end();
    files.push_back(std::filesystem::temp_directory_path() / ("qkl_tour_writer_" + std::to_string(i) + ".jpg"));
    // No format is named, so Qt takes JPEG from the file's suffix. The names are fixed, and a new
    // run overwrites the old files.
    image.save(QString::fromStdString(files.back().string()));
  }
  CircleScreenServices services = tourServices(false, 0);
  // Set before the writer receives the services, so that its album button reaches this picker.
  services.photos = std::make_shared<TourPicker>(files);
  auto writer = std::make_shared<ClassCircleWriteViewController>(services);
  return TourScene{inNavigation(writer), [writer](ViewController&) {
                     // The next call opens a photo that this one has just added. No wait is needed
                     // between them because the picker answers at once.
                     writer->pickFromAlbum();
                     writer->addImageViewClicked(1);
                   }};
});

}  // namespace
}  // namespace qkl::tour::circle_tour
