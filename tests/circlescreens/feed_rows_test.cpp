// The feed rows on their cells, offscreen: the action row's states, heights that match what the
// labels draw, and the like button's road to the hosting screen's view model.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <tuple>
#include <QMouseEvent>
#include <filesystem>
#include <optional>

#include "common/screens/FeedCells.h"
#include "circle/screens/FeedTableController.h"
#include "circlemodel/FeedProvdier.h"
#include "common/screens/FeedLayoutManager.h"
#include "common/screens/LayoutTableView.h"
#include "common/LinkNavigator.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLControl.h"
#include "ui/TableView.h"
#include "foundation/RunningInstance.h"
#include "foundation/Uuid.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"
#include "ui/UiTestSupport.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <QBackingStore>
#include <QImage>
#include <functional>

namespace qkl {
namespace {

// The one id that counts as the logged-in user: the fixture gives it both to the profile manager
// and to the rows' loginUserId, so posts and comments made with it are the user's own. The other
// ids in the tests stand for other people.
constexpr int64_t kMe = 20001;

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& name) {
  auto u = std::make_shared<QKLUserInfo>();
  u->setUserId(id);
  u->setNickName(name);
  return u;
}

// Keeps the like and comment-delete requests in the order they arrive and drops the rest. Tests
// compare whole lists, so a request sent twice fails just as a missing one does.
class RecordingModel : public FeedActionViewModel {
 public:
  void likeFeed(int64_t feedId, bool like) override { likes.emplace_back(feedId, like); }
  void commentFeed(int64_t, std::shared_ptr<QKLComment>, std::shared_ptr<QKLUserInfo>) override {}
  void collectFeed(int64_t, bool) override {}
  void deleteFeed(int64_t) override {}
  void deleteComment(int64_t commentId) override { deletedComments.push_back(commentId); }
  std::vector<std::pair<int64_t, bool>> likes;
  std::vector<int64_t> deletedComments;
};

// A screen that holds its view model by value: the pointer it hands out is good only while the
// host lives, which the like test uses when it drops the host before a click.
class Host : public ViewController, public FeedActionHost {
 public:
  FeedActionViewModel* feedActionViewModel() override { return &model; }
  RecordingModel model;
};

// Gives each test its own storage folder, a logged-in user and a table that is never shown. Rows
// are laid out against that table and their cells are filled by hand, except in the tests that
// build a Window with a FeedTableController.
class FeedRowsTest : public ::testing::Test {
 protected:
  FeedRowsTest() {
    // A fresh uuid in the name keeps test processes that run side by side out of each other's
    // storage.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-feedrows-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    // Holds a reference to the profile manager, so it has to be released before the manager is, as
    // the destructor does.
    running_ = std::make_unique<RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    profile_->setLoginUser(user(kMe, "王老师"));
    auto services = std::make_shared<FeedRowServices>();
    services->loginUserId = [] { return kMe; };
    services->measurer = std::make_shared<QtTextMeasurer>();
    services_ = services;
    // Row widths follow from this size: cellOf gives its cells the same 375, and the height test
    // subtracts the margins from it. Change them together.
    table_.resize(375, 667);
    table_.padding = feedcell::kPadding;
    table_.leftMargin = feedcell::kLeftMargin;
    table_.rightMargin = feedcell::kRightMargin;
  }
  // Tears down against the order of construction: the scope refers to the profile manager, which
  // was built on the storage. The folder goes last, once nothing owns files in it, and the
  // error_code overload keeps a failed removal from throwing out of the destructor.
  ~FeedRowsTest() override {
    running_.reset();
    profile_.reset();
    storage_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Fills first, then lays out against table_, whose padding and margins go into the row heights.
  // Tests that must set something on the manager between the two steps, such as sendFailed, or
  // that need other arguments repeat these steps themselves.
  std::shared_ptr<FeedLayoutManager> layout(const std::shared_ptr<QKLFeed>& feed) {
    auto manager = std::make_shared<FeedLayoutManager>(services_);
    manager->fillWithFeed(feed, true);
    manager->layoutWithContainer(&table_);
    return manager;
  }
  // The filled cell of the first row with `identifier`.
  template <typename Cell>
  Cell* cellOf(FeedLayoutManager& manager, const std::string& identifier) {
    // Rows are searched from the top and the first match wins; a layout without such a row gives
    // nullptr, so callers assert on the result. Cell has to be the class the table makes for the
    // identifier, because the cast result is used unchecked.
    for (int64_t row = 0; row < manager.rowCount(); ++row) {
      if (manager.identifierForRow(row) != identifier) continue;
      auto* cell = dynamic_cast<Cell*>(table_.dequeueReusableCell(identifier));
      // The table becomes the Qt parent and deletes the cell with itself, so tests keep plain
      // pointers and never delete a cell.
      cell->setParent(&table_);
      cell->resize(375, static_cast<int>(manager.heightForRow(row)));
      manager.configCell(cell, row, &table_);
      return cell;
    }
    return nullptr;
  }

  // Builds a bare post with no text, photos or comments; each test adds what its rows need. The
  // author's name follows from whether the id is kMe, and the uuid from the feed id, so 5 gives
  // "u-5".
  static std::shared_ptr<QKLFeed> feed(int64_t id, int64_t author) {
    auto f = std::make_shared<QKLFeed>();
    f->setFeedId(id);
    f->setUser(user(author, author == kMe ? "王老师" : "李妈妈"));
    f->setUuid("u-" + std::to_string(id));
    return f;
  }

  // Declared first so that it is destroyed last: table_ and the cells parented to it are widgets
  // and need the application to outlive them.
  test::ApplicationScope app_;
  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<RunningInstance<QKLUserProfileManager>::Scoped> running_;
  std::shared_ptr<const FeedRowServices> services_;
  LayoutTableView table_;
};

// Runs one expectation table over three posts. The cell comes from the same table each time, so
// every case checks each button in full instead of relying on what an earlier case left.
TEST_F(FeedRowsTest, ActionRowShowsWhatTheUserMayDo) {
  struct Case {
    const char* name;
    int64_t feedId;
    int64_t author;
    bool sendFailed;
    int64_t likes;
    size_t comments;
    int64_t collected;
    // like title, comment title, like shown, like enabled, collect shown, delete shown, resend shown, count text
    std::string likeTitle, commentTitle;
    bool likeShown, likeEnabled, collectShown, deleteShown, resendShown;
    std::string count;
  };
  // A count replaces the word on its button once it is above zero: 4 likes read "4" while 0 likes
  // read "赞", and 2 comments read "2" while none read "评论". The collect count "3" belongs to
  // somebody else's post; on one's own the button is hidden and the count is empty.
  const std::vector<Case> cases = {
      {"another's post with comments", 5, 20011, false, 0, 2, 3, "赞", "2", true, true, true, false, false, "3"},
      {"own post", 6, kMe, false, 4, 0, 0, "4", "评论", true, true, false, true, false, ""},
      {"given-up placeholder", 0, kMe, true, 0, 0, 0, "赞", "评论", false, false, false, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = feed(c.feedId, c.author);
    f->setLikeCount(c.likes);
    f->setCollectedCount(c.collected);
    auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
    for (size_t i = 0; i < c.comments; ++i) {
      auto comment = std::make_shared<QKLComment>();
      comment->setUser(user(20011, "李妈妈"));
      comment->setContent(linkTextWithString("好"));
      comments->push_back(comment);
    }
    f->setCommentList(comments);
    auto manager = std::make_shared<FeedLayoutManager>(services_);
    manager->fillWithFeed(f, false);
    // The failed state lives on the manager, not on the feed, so filling from the feed cannot
    // supply it; it is set before the layout runs.
    manager->sendFailed = c.sendFailed;
    manager->layoutWithContainer(&table_);
    auto* cell = cellOf<QKLFeedActionCell>(*manager, "QKLFeedActionCell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->likeButton()->title(), c.likeTitle);
    EXPECT_EQ(cell->commentButton()->title(), c.commentTitle);
    EXPECT_EQ(!cell->likeButton()->isHidden(), c.likeShown);
    EXPECT_EQ(cell->likeButton()->isEnabled(), c.likeEnabled);
    // The collect and delete buttons may be null, and a missing button counts as not shown. The
    // pointer test must come first or isHidden would be called on null.
    EXPECT_EQ(cell->collectButton() && !cell->collectButton()->isHidden(), c.collectShown);
    EXPECT_EQ(cell->deleteButton() && !cell->deleteButton()->isHidden(), c.deleteShown);
    EXPECT_EQ(!cell->resendButton()->isHidden(), c.resendShown);
    EXPECT_EQ(cell->collectCount().toStdString(), c.count);
  }
}

// The role tag, the comment mark and the resend button show for the posts that have them, and go
// from a reused cell whose next post does not; the painted ones are read out with the row.
TEST_F(FeedRowsTest, ReusedCellsShowTheRoleTagCommentMarkAndResendOnlyForPostsThatHaveThem) {
  auto tagged = feed(5, 20011);
  tagged->user()->setTag("班主任");
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (const char* text : {"好", "谢谢"}) {
    auto comment = std::make_shared<QKLComment>();
    comment->setUser(user(20011, "李妈妈"));
    comment->setContent(linkTextWithString(text));
    comments->push_back(comment);
  }
  tagged->setCommentList(comments);
  auto taggedRows = layout(tagged);
  auto plainRows = layout(feed(6, 20012));
  // The head cell filled for the tagged post is refilled below with row 0 of the plain one, which
  // makes sense only if both rows use the same kind of cell.
  ASSERT_EQ(plainRows->identifierForRow(0), taggedRows->identifierForRow(0));
  auto* head = cellOf<QKLFeedHeadCell>(*taggedRows, taggedRows->identifierForRow(0));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->roleTag().toStdString(), "班主任");
  head->layoutIfNeeded();
  // Compares with the end of the drawn name, not of its label: the label's left edge plus the
  // width its text needs. The label itself may be wider than the name.
  EXPECT_GT(head->roleFrame().x(), head->title()->x() + head->title()->sizeThatFits(QSizeF(head->title()->width(), 0)).width())
      << "after the name";
  EXPECT_TRUE(accessibleTextOf(head).contains(QStringLiteral("班主任"))) << accessibleTextOf(head).toStdString();
  EXPECT_TRUE(accessibleTextOf(head).contains(head->time())) << "the time is read out too";
  // Clearing and then filling again is the path a recycled cell takes. The plain post has no tag,
  // so anything still shown afterwards would be left over from the tagged one.
  head->prepareForReuse();
  plainRows->configCell(head, 0, &table_);
  EXPECT_TRUE(head->roleFrame().isEmpty());
  EXPECT_FALSE(accessibleTextOf(head).contains(QStringLiteral("班主任")));

  auto* comment = cellOf<QKLCommentCell>(*taggedRows, "QKLCommentCell");
  ASSERT_NE(comment, nullptr);
  EXPECT_TRUE(comment->iconShown()) << "the first comment";
  comment->prepareForReuse();
  // commentOffset is the row of the first comment, so adding 1 gives the second comment of the
  // same post, put into the cell that has just shown the mark.
  taggedRows->configCell(comment, taggedRows->commentOffset + 1, &table_);
  EXPECT_FALSE(comment->iconShown()) << "the second comment";

  auto failed = std::make_shared<FeedLayoutManager>(services_);
  failed->fillWithFeed(feed(0, kMe), false);
  failed->sendFailed = true;
  failed->layoutWithContainer(&table_);
  auto* actions = cellOf<QKLFeedActionCell>(*failed, "QKLFeedActionCell");
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->hasResendButton());
  EXPECT_FALSE(actions->resendButton()->isHidden());
  actions->prepareForReuse();
  // The action row is looked up by its identifier because its index depends on the rows above it,
  // and the two posts need not have the same number.
  for (int64_t row = 0; row < plainRows->rowCount(); ++row) {
    if (plainRows->identifierForRow(row) == "QKLFeedActionCell") plainRows->configCell(actions, row, &table_);
  }
  EXPECT_TRUE(actions->resendButton()->isHidden());
  EXPECT_FALSE(actions->likeButton()->isHidden());
}


// A null menu gives an empty list, so a menu that failed to open shows up as a failed comparison
// and not as a crash.
std::vector<std::string> titlesOf(QMenu* menu) {
  std::vector<std::string> titles;
  if (menu) {
    for (QAction* action : menu->actions()) titles.push_back(action->text().toStdString());
  }
  return titles;
}

// Triggers the action as a click on it would, then lets pending events run so that the effect can
// be checked at once. A title that is not in the menu triggers nothing; the menu itself must not
// be null.
void choose(QMenu* menu, const std::string& title) {
  for (QAction* action : menu->actions()) {
    if (action->text().toStdString() == title) action->trigger();
  }
  test::settle();
}

// A comment's menu copies any comment's text and deletes only the user's own, at once; the
// text of a post offers "复制" alone.
TEST_F(FeedRowsTest, TheMenusCopyAnyCommentAndTheTextAndDeleteOnlyOnesOwn) {
  auto post = feed(7, 20011);
  post->setContent(linkTextWithString("春游的照片请查收"));
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  // One comment by somebody else, id 11, and one by the user, id 12. The ids differ so that the
  // delete request shows which comment it was for.
  for (auto [id, author, text] : {std::tuple{int64_t{11}, int64_t{20011}, "孩子们玩得真开心"}, std::tuple{int64_t{12}, kMe, "谢谢大家"}}) {
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(id);
    comment->setUser(user(author, author == kMe ? "王老师" : "李妈妈"));
    comment->setContent(linkTextWithString(text));
    comments->push_back(comment);
  }
  post->setCommentList(comments);
  auto host = std::make_shared<Host>();
  auto rows = std::make_shared<FeedLayoutManager>(services_);
  rows->fillWithFeed(post, false);
  rows->layoutWithContainer(&table_);
  rows->setParentController(host.get());
  // Takes a cell for the comment at the given index, counted from the first comment's row. It sets
  // no size, since the menu is asked for directly and not through a position in the cell.
  auto commentCell = [&](int64_t index) {
    auto* cell = dynamic_cast<QKLCommentCell*>(table_.dequeueReusableCell("QKLCommentCell"));
    cell->setParent(&table_);
    rows->configCell(cell, rows->commentOffset + index, &table_);
    return cell;
  };

  QMenu* theirs = commentCell(0)->showMenu();
  EXPECT_EQ(titlesOf(theirs), (std::vector<std::string>{"复制"}));
  choose(theirs, "复制");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "孩子们玩得真开心") << "the comment's text alone";

  QMenu* mine = commentCell(1)->showMenu();
  EXPECT_EQ(titlesOf(mine), (std::vector<std::string>{"复制", "删除"}));
  choose(mine, "删除");
  EXPECT_EQ(host->model.deletedComments, (std::vector<int64_t>{12}));
  // The list falls from two comments to one although the recording model only notes the request,
  // so the row code itself takes the comment out without waiting for an answer.
  EXPECT_EQ(post->commentList()->size(), 1u);

  auto* summary = cellOf<QKLSummaryFeedCell>(*rows, "QKLSummaryFeedCell");
  ASSERT_NE(summary, nullptr);
  // Sent to the label, not to the cell, since the text's menu is opened from there. The point is
  // given twice, in the label's own coordinates and in global ones, and both must name the same
  // spot.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), summary->summary()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(summary->summary(), &event);
  // The menu is found as a child of the label after the event has been handled, so it must be
  // parented there and must not block in a loop of its own, which would hold the test at
  // sendEvent.
  auto* textMenu = summary->summary()->findChild<QMenu*>();
  ASSERT_NE(textMenu, nullptr);
  EXPECT_EQ(titlesOf(textMenu), (std::vector<std::string>{"复制"}));
  choose(textMenu, "复制");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "春游的照片请查收");
}

// A shared link with a detail line shows the share's title and summary and opens the link.
TEST_F(FeedRowsTest, AShareDetailRowShowsItsSummaryAndOpensTheLink) {
  auto post = feed(8, 20011);
  post->setFeedType(1);
  auto share = std::make_shared<QKLShare>();
  share->setTitle("亲子阅读");
  share->setSummary("每天二十分钟");
  share->setJumpUrl("https://example.com/read");
  post->setShare(share);
  std::vector<std::string> opened;
  // services_ points to const and is shared by the fixture's layouts, so the test changes a copy.
  // The callback keeps a reference to the local list, which is declared earlier and so outlives
  // these services and rows.
  auto services = std::make_shared<FeedRowServices>(*services_);
  services->openURL = [&opened](const std::string& url) { opened.push_back(url); };
  auto rows = std::make_shared<FeedLayoutManager>(services);
  rows->fillWithFeed(post, false);
  rows->layoutWithContainer(&table_);
  // Appended after the layout so that the row is there whichever rows the layout picks for a
  // share; cellOf then finds it by its identifier like any other.
  rows->containers.push_back({"QKLShareDetailCell", 56, {}, 0});
  auto* cell = cellOf<QKLShareDetailCell>(*rows, "QKLShareDetailCell");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->title()->text().toStdString(), "亲子阅读");
  EXPECT_EQ(cell->detail()->text().toStdString(), "每天二十分钟");
  // The control needs its frame before the tap, or the point (5, 5) might not lie inside it.
  cell->layoutIfNeeded();
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, cell->control()->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(cell->control(), &press);
  // The last arguments differ from the press: the button that changed is still the left one, but
  // after a release no button is held down, which is how Qt reports a finished click.
  QMouseEvent release(QEvent::MouseButtonRelease, inside, cell->control()->mapToGlobal(inside), Qt::LeftButton, {}, {});
  QApplication::sendEvent(cell->control(), &release);
  test::settle();
  ASSERT_EQ(opened.size(), 1u);
  // Searches for the address instead of comparing the whole string, because the title is added to
  // the link as a newsTitle parameter.
  EXPECT_NE(opened.front().find("https://example.com/read"), std::string::npos);
  EXPECT_NE(opened.front().find("newsTitle="), std::string::npos) << "with its title";
  cell->prepareForReuse();
  EXPECT_TRUE(cell->detail()->text().isEmpty());
}

// A tapped photo finds the thumbnails of every photo row of its post that is on screen, in row
// order: the browser opens from each photo's own view.
TEST_F(FeedRowsTest, APhotosBrowserFindsEveryPhotoRowOfThePost) {
  auto post = feed(9, 20011);
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 5; ++i) photos->push_back("http://img.test/" + std::to_string(i) + ".jpg");
  post->setPhotoList(photos);
  auto screen = std::make_shared<FeedTableController>();
  Window window;
  window.setRootViewController(screen);
  window.resize(375, 667);
  // The window has to be shown and settled for the table to have live cells; the thumbnails are
  // collected from those cells, not from the layouts.
  window.show();
  test::settle();
  auto services = std::make_shared<FeedRowServices>(*services_);
  auto rows = std::make_shared<FeedLayoutManager>(services);
  rows->fillWithFeed(post, false);
  screen->setLayouts({rows});
  test::settle();
  TableView& table = *screen->tableView();
  std::vector<QKLFeedImageView*> shown;
  for (int row = 0; row < table.numberOfRows(0); ++row) {
    // A row that is not on screen has no cell and is skipped.
    if (auto* cell = table.cellForRow({0, row})) {
      for (auto* view : cell->findChildren<QKLFeedImageView*>()) shown.push_back(view);
    }
  }
  ASSERT_EQ(shown.size(), 5u) << "the head's three and the next row's two";
  // Asked of the last thumbnail, in the second photo row: to return all five it must reach back to
  // the head row's three, so a search limited to its own row would give two.
  const auto found = shown.back()->findSectionImageViews();
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found.front(), shown.front()) << "from the head row on";
  // Detaches the screen while both it and the window are still alive, so neither refers to the
  // other while the locals are destroyed.
  window.setRootViewController(nullptr);
}

// A row of photos holds a view per photo it shows, also when reused for a row with fewer.
TEST_F(FeedRowsTest, PhotoRowsHoldAViewPerPhotoShown) {
  auto photos = [](int count) {
    auto list = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < count; ++i) list->push_back("http://img.test/" + std::to_string(i) + ".jpg");
    return list;
  };
  auto nine = feed(5, 20011);
  nine->setPhotoList(photos(9));
  auto five = feed(6, 20011);
  five->setPhotoList(photos(5));
  auto nineRows = layout(nine);
  auto fiveRows = layout(five);
  auto* row = cellOf<QKLPhotoRowCell>(*nineRows, "QKLTreblePhotoCell");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->findChildren<QKLFeedImageView*>().size(), 3u);
  // The row goes from three photos to two. findChildren counts hidden children too, and no events
  // run in between, so the surplus view must have left the cell by the time it is refilled; hiding
  // it would still give three.
  row->prepareForReuse();
  for (int64_t i = 0; i < fiveRows->rowCount(); ++i) {
    if (fiveRows->identifierForRow(i) == "QKLTreblePhotoCell") fiveRows->configCell(row, i, &table_);
  }
  EXPECT_EQ(row->findChildren<QKLFeedImageView*>().size(), 2u) << "the last two of five";
  for (auto* view : row->photos()) EXPECT_FALSE(view->isHidden());

  auto* head = cellOf<QKLPhotoFeedCell>(*fiveRows, "QKLTreblePhotoFeedCell");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->findChildren<QKLFeedImageView*>().size(), 3u);
  // Each thumbnail carries the addresses of the whole post, not just of the three in its own row.
  EXPECT_EQ(head->photos().front()->photoUrls().size(), 5u) << "a tap browses all the post's photos";
}

// A comment row paints its text and holds no label: a tap on its web address, or the link's press
// through accessibility, opens it; a tap beside the link does not.
TEST_F(FeedRowsTest, ACommentRowOpensItsLinksByTapAndThroughAccessibility) {
  // Comes before the row's interface is queried below, so that the query is answered by the app's
  // own accessibility support.
  installAccessibility();
  struct Opened : LinkNavigator {
    void openURL(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
  };
  auto opened = std::make_shared<Opened>();
  // The shared navigator outlives the test, so it is set back to null at the end; later tests
  // would otherwise go on recording here.
  LinkNavigator::setSharedNavigator(opened);
  auto f = feed(5, 20011);
  auto comment = std::make_shared<QKLComment>();
  comment->setUser(user(20011, "李妈妈"));
  comment->setContent(linkTextWithString("看这里 http://www.example.com/a 好"));
  f->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>(1, comment));
  auto rows = layout(f);
  auto* cell = cellOf<QKLCommentCell>(*rows, "QKLCommentCell");
  ASSERT_NE(cell, nullptr);
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  // With no child widgets, the link can be reached only through the row's accessible children or
  // by the position of a tap, the two ways tried below.
  EXPECT_TRUE(cell->findChildren<QWidget*>().empty());
  EXPECT_TRUE(accessibleTextOf(cell).contains(QStringLiteral("http://www.example.com/a")));

  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(cell);
  ASSERT_NE(row, nullptr);
  QAccessibleInterface* link = nullptr;
  for (int i = 0; i < row->childCount(); ++i) {
    // Matches on the name as well as the role, so that a link of any other name in the row is not
    // the one pressed.
    if (row->child(i)->role() == QAccessible::Link && row->child(i)->text(QAccessible::Name) == "http://www.example.com/a") {
      link = row->child(i);
    }
  }
  ASSERT_NE(link, nullptr);
  test::pressAccessibly(link);
  EXPECT_EQ(opened->urls, std::vector<std::string>{"http://www.example.com/a"});

  auto tap = [cell](QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &release);
  };
  // Walks the middle line of the text in steps of 2 and keeps the first point on the web address
  // and the first on no link at all. Searching avoids fixed positions, which would depend on the
  // font. Points within 4 of the left edge are not taken as a miss.
  const QRect frame = cell->text().frame();
  std::optional<QPointF> onLink;
  std::optional<QPointF> offLink;
  for (double x = frame.left(); x < frame.right(); x += 2) {
    const QPointF at(x, frame.center().y());
    auto found = cell->text().linkAt(at);
    if (found && found->target == "http://www.example.com/a") {
      if (!onLink) onLink = at;
    } else if (!found && !offLink && x > frame.left() + 4) {
      offLink = at;
    }
  }
  ASSERT_TRUE(onLink && offLink);
  // The accessible press has already left one entry, so the count stays at 1 after the miss and
  // reaches 2 after the hit.
  tap(*offLink);
  EXPECT_EQ(opened->urls.size(), 1u) << "beside the link";
  tap(*onLink);
  EXPECT_EQ(opened->urls.size(), 2u);
  LinkNavigator::setSharedNavigator(nullptr);
}

// Ties the computed row height to the height the label really needs at the same width, so that
// text is neither cut off nor followed by a gap.
TEST_F(FeedRowsTest, RowHeightsHoldWhatTheLabelsDraw) {
  auto f = feed(5, 20011);
  std::string text;
  // 40 repeats of 9 characters make 360, enough for the summary to be folded: showMoreSummary
  // turns true and a QKLFullSummaryCell row follows the text.
  for (int i = 0; i < 40; ++i) text += "班级春游照片分享，";
  f->setContent(linkTextWithString(text));
  f->setScope(linkTextWithString("三年级一班"));
  auto manager = layout(f);
  auto* cell = cellOf<QKLSummaryCell>(*manager, "QKLSummaryCell");
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(f->showMoreSummary);
  // Must be the width the label gets inside the row; a different one would wrap the text at other
  // places and give another height.
  const double labelWidth = 375 - feedcell::kLeftMargin - feedcell::kRightMargin;
  const double drawn = cell->summary()->sizeThatFits(QSizeF(labelWidth, 0)).height();
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(manager->heightForRow(1), drawn + 2 + feedcell::kPadding);
  EXPECT_EQ(manager->identifierForRow(2), "QKLFullSummaryCell");
}

// Follows a click from the button through the layout manager to the host's model, then checks that
// the path is cut when the cell is reused and when the host is gone.
TEST_F(FeedRowsTest, LikeChangesTheRowAtOnceAndHandsTheRequestToTheHost) {
  auto host = std::make_shared<Host>();
  auto f = feed(5, 20011);
  auto manager = layout(f);
  // The rows reach the model through this controller; without it a like would have nowhere to send
  // its request.
  manager->setParentController(host.get());
  auto* cell = cellOf<QKLFeedActionCell>(*manager, "QKLFeedActionCell");
  ASSERT_NE(cell, nullptr);
  cell->likeButton()->click();
  // The model only records, so the selected button, the liked flag and the count going from 0 to 1
  // all come from the row code, before any reply.
  EXPECT_TRUE(cell->likeButton()->isSelected());
  EXPECT_EQ(host->model.likes, (std::vector<std::pair<int64_t, bool>>{{5, true}}));
  EXPECT_TRUE(f->isLiked());
  EXPECT_EQ(f->likeCount(), 1);

  // A reused cell no longer runs the earlier post's action.
  cell->prepareForReuse();
  cell->likeButton()->click();
  EXPECT_EQ(host->model.likes.size(), 1u);

  // Once the screen is gone, nothing reaches a view model.
  auto again = cellOf<QKLFeedActionCell>(*manager, "QKLFeedActionCell");
  // The cell is filled while the host is alive and clicked after it is gone. The click still takes
  // the like back on the post, so isLiked turns false, but the manager must notice that its
  // controller no longer exists.
  host.reset();
  again->likeButton()->click();
  EXPECT_FALSE(f->isLiked());
}

// A change of one post updates only the rows it changed (the others keep their cells and move
// when rows above them change height): what the window then shows is what a full reload of the
// table shows, pixel for pixel.
TEST_F(FeedRowsTest, AChangedPostShowsAsAFullReloadWouldShowIt) {
  std::vector<std::shared_ptr<FeedLayoutManager>> posts;
  for (int64_t id = 1; id <= 3; ++id) {
    // Post 2 is the user's own and the others are not, so both forms of the action row are on
    // screen. Each post has as many comments as its id, by alternating authors: post 3 has 30, 31
    // and 32.
    auto f = feed(id, id == 2 ? kMe : 20011);
    // Nine line breaks make the first post's text tall, so that the later unfolding step has
    // something to unfold; the other two start with one.
    f->setContent(linkTextWithString(std::string(id == 1 ? 9 : 1, '\n') + "今天的课堂小实验，孩子们都很认真。"));
    auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
    for (int64_t i = 0; i < id; ++i) {
      auto comment = std::make_shared<QKLComment>();
      comment->setCommentId(id * 10 + i);
      comment->setUser(user(i % 2 ? kMe : 20011, i % 2 ? "王老师" : "李妈妈"));
      comment->setContent(linkTextWithString("谢谢老师 " + std::to_string(i)));
      comments->push_back(comment);
    }
    f->setCommentList(comments);
    posts.push_back(std::make_shared<FeedLayoutManager>(services_));
    posts.back()->fillWithFeed(f, true);
  }
  Window window;
  auto screen = std::make_shared<FeedTableController>();
  screen->setLayouts(posts);
  window.setRootViewController(screen);
  window.show();
  test::settle();
  // Copies what the window has really painted so far, after pending repaints have run. A backing
  // store that is not an image gives a null image, which the comparison reports as a mismatch.
  auto shown = [&] {
    QCoreApplication::processEvents();
    QPaintDevice* device = window.backingStore()->paintDevice();
    return device->devType() == QInternal::Image ? static_cast<QImage*>(device)->copy() : QImage();
  };
  // Paints the whole window afresh into a new image, so it shows the present state even where the
  // window missed a repaint.
  auto rendered = [&] {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    window.render(&image);
    return image;
  };
  // Counts the pixels that differ, with alpha forced to opaque on both sides so that only colour
  // matters. Images of different size give -1, which also fails the comparison with 0.
  auto differing = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return int64_t{-1};
    int64_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) count += (a.pixel(x, y) | 0xff000000u) != (b.pixel(x, y) | 0xff000000u);
    }
    return count;
  };
  auto first = [&] { return posts[0]->feed; };
  // The steps run in order on the same posts and build on each other: the second liker joins the
  // list the first like has filled, and taking the like back leaves that liker. Mind the spelling:
  // udpateFeed with a bool likes, updateFeed with a bool collects.
  const struct {
    const char* change;
    std::function<void()> run;
  } changes[] = {
      {"a first like adds the like row", [&] { FeedProvdier::udpateFeed(first(), true); }},
      {"another liker",
       [&] {
         first()->likeList()->push_back(user(20021, "张爸爸"));
         // The count is kept apart from the list of likers, so both have to be changed.
         first()->setLikeCount(first()->likeCount() + 1);
       }},
      {"a comment", [&] { FeedProvdier::udpateFeed(first(), std::string("好的"), nullptr); }},
      {"the text unfolded", [&] { first()->showAllSummary = true; }},
      {"a collection", [&] { FeedProvdier::updateFeed(first(), true); }},
      {"the like taken back", [&] { FeedProvdier::udpateFeed(first(), false); }},
      {"a comment deleted", [&] { FeedProvdier::udpateFeed(first(), first()->commentList()->front()); }},
      {"the second post's only like", [&] { FeedProvdier::udpateFeed(posts[1]->feed, true); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.change);
    std::vector<std::shared_ptr<CellLayout>> layouts(posts.begin(), posts.end());
    FeedTableController::ChangedLayouts changed;
    // The looks of the rows must be taken before the change runs and the posts are refilled;
    // afterwards the old state is gone and the update could not tell which rows differ. All posts
    // are entered, not only the one that changes.
    for (const auto& post : posts) changed.emplace(post.get(), post->rowLooks());
    change.run();
    // Refilling rebuilds the rows from the changed feeds; the table is told only after that.
    for (const auto& post : posts) post->fillWithFeed(post->feed, true);
    screen->updateCellLayouts(layouts, changed);
    const QImage updated = shown();
    // The first comparison finds areas the window should have repainted and did not. The second,
    // after reloadData, finds rows that were painted faithfully but with stale content or at the
    // wrong place, which the first cannot see.
    EXPECT_EQ(differing(updated, rendered()), 0) << "the window repainted all it changed";
    screen->tableView()->reloadData();
    // Called only to let the reload lay out and paint; the image is dropped, because the earlier
    // one is what gets compared.
    shown();
    EXPECT_EQ(differing(updated, rendered()), 0) << "as a full reload shows it";
  }
  window.setRootViewController(nullptr);
}

}  // namespace
}  // namespace qkl
