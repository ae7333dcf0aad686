// The feed rows on their cells, offscreen: the action row's states, heights that match what the
// labels draw, and the like button's road to the hosting screen's view model.

#include <gtest/gtest.h>

#include <filesystem>

#include "circle/screens/FeedCells.h"
#include "circle/screens/FeedTableController.h"
#include "circlemodel/FeedProvdier.h"
#include "circle/screens/FeedLayoutManager.h"
#include "circle/screens/LayoutTableView.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/QKLAttributedLabel.h"
#include "foundation/RunningInstance.h"
#include "foundation/Uuid.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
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

constexpr int64_t kMe = 20001;

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& name) {
  auto u = std::make_shared<QKLUserInfo>();
  u->setUserId(id);
  u->setNickName(name);
  return u;
}

class RecordingModel : public FeedActionViewModel {
 public:
  void likeFeed(int64_t feedId, bool like) override { likes.emplace_back(feedId, like); }
  void commentFeed(int64_t, std::shared_ptr<QKLComment>, std::shared_ptr<QKLUserInfo>) override {}
  void collectFeed(int64_t, bool) override {}
  void deleteFeed(int64_t) override {}
  void deleteComment(int64_t) override {}
  std::vector<std::pair<int64_t, bool>> likes;
};

class Host : public ViewController, public FeedActionHost {
 public:
  FeedActionViewModel* feedActionViewModel() override { return &model; }
  RecordingModel model;
};

class FeedRowsTest : public ::testing::Test {
 protected:
  FeedRowsTest() {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-feedrows-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    running_ = std::make_unique<RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    profile_->setLoginUser(user(kMe, "王老师"));
    auto services = std::make_shared<FeedRowServices>();
    services->loginUserId = [] { return kMe; };
    services->measurer = std::make_shared<QtTextMeasurer>();
    services_ = services;
    table_.resize(375, 667);
    table_.padding = feedcell::kPadding;
    table_.leftMargin = feedcell::kLeftMargin;
    table_.rightMargin = feedcell::kRightMargin;
  }
  ~FeedRowsTest() override {
    running_.reset();
    profile_.reset();
    storage_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::shared_ptr<FeedLayoutManager> layout(const std::shared_ptr<QKLFeed>& feed) {
    auto manager = std::make_shared<FeedLayoutManager>(services_);
    manager->fillWithFeed(feed, true);
    manager->layoutWithContainer(&table_);
    return manager;
  }
  // The filled cell of the first row with `identifier`.
  template <typename Cell>
  Cell* cellOf(FeedLayoutManager& manager, const std::string& identifier) {
    for (int64_t row = 0; row < manager.rowCount(); ++row) {
      if (manager.identifierForRow(row) != identifier) continue;
      auto* cell = dynamic_cast<Cell*>(table_.dequeueReusableCell(identifier));
      cell->setParent(&table_);
      cell->resize(375, static_cast<int>(manager.heightForRow(row)));
      manager.configCell(cell, row, &table_);
      return cell;
    }
    return nullptr;
  }

  static std::shared_ptr<QKLFeed> feed(int64_t id, int64_t author) {
    auto f = std::make_shared<QKLFeed>();
    f->setFeedId(id);
    f->setUser(user(author, author == kMe ? "王老师" : "李妈妈"));
    f->setUuid("u-" + std::to_string(id));
    return f;
  }

  test::ApplicationScope app_;
  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<RunningInstance<QKLUserProfileManager>::Scoped> running_;
  std::shared_ptr<const FeedRowServices> services_;
  LayoutTableView table_;
};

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
    manager->sendFailed = c.sendFailed;
    manager->layoutWithContainer(&table_);
    auto* cell = cellOf<QKLFeedActionCell>(*manager, "QKLFeedActionCell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->likeButton()->title(), c.likeTitle);
    EXPECT_EQ(cell->commentButton()->title(), c.commentTitle);
    EXPECT_EQ(!cell->likeButton()->isHidden(), c.likeShown);
    EXPECT_EQ(cell->likeButton()->isEnabled(), c.likeEnabled);
    EXPECT_EQ(!cell->collectButton()->isHidden(), c.collectShown);
    EXPECT_EQ(!cell->deleteButton()->isHidden(), c.deleteShown);
    EXPECT_EQ(!cell->resendButton()->isHidden(), c.resendShown);
    EXPECT_EQ(cell->collectCount()->text().toStdString(), c.count);
  }
}

// The views few posts need (the role tag, the comment mark, the resend button) come when a post
// needs them and go from a reused cell whose next post does not.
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
  ASSERT_EQ(plainRows->identifierForRow(0), taggedRows->identifierForRow(0));
  auto* head = cellOf<QKLFeedHeadCell>(*taggedRows, taggedRows->identifierForRow(0));
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->roleFrame(), nullptr);
  EXPECT_FALSE(head->roleFrame()->isHidden());
  EXPECT_EQ(head->role()->text().toStdString(), "班主任");
  head->layoutIfNeeded();
  EXPECT_GT(head->roleFrame()->x(), head->title()->x()) << "after the name";
  head->prepareForReuse();
  plainRows->configCell(head, 0, &table_);
  EXPECT_TRUE(head->roleFrame()->isHidden());

  auto* comment = cellOf<QKLCommentCell>(*taggedRows, "QKLCommentCell");
  ASSERT_NE(comment, nullptr);
  ASSERT_NE(comment->icon(), nullptr);
  EXPECT_FALSE(comment->icon()->isHidden()) << "the first comment";
  comment->prepareForReuse();
  taggedRows->configCell(comment, taggedRows->commentOffset + 1, &table_);
  EXPECT_TRUE(comment->icon()->isHidden()) << "the second comment";

  auto failed = std::make_shared<FeedLayoutManager>(services_);
  failed->fillWithFeed(feed(0, kMe), false);
  failed->sendFailed = true;
  failed->layoutWithContainer(&table_);
  auto* actions = cellOf<QKLFeedActionCell>(*failed, "QKLFeedActionCell");
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->hasResendButton());
  EXPECT_FALSE(actions->resendButton()->isHidden());
  actions->prepareForReuse();
  for (int64_t row = 0; row < plainRows->rowCount(); ++row) {
    if (plainRows->identifierForRow(row) == "QKLFeedActionCell") plainRows->configCell(actions, row, &table_);
  }
  EXPECT_TRUE(actions->resendButton()->isHidden());
  EXPECT_FALSE(actions->likeButton()->isHidden());
}

TEST_F(FeedRowsTest, RowHeightsHoldWhatTheLabelsDraw) {
  auto f = feed(5, 20011);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "班级春游照片分享，";
  f->setContent(linkTextWithString(text));
  f->setScope(linkTextWithString("三年级一班"));
  auto manager = layout(f);
  auto* cell = cellOf<QKLSummaryCell>(*manager, "QKLSummaryCell");
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(f->showMoreSummary);
  const double labelWidth = 375 - feedcell::kLeftMargin - feedcell::kRightMargin;
  const double drawn = cell->summary()->sizeThatFits(QSizeF(labelWidth, 0)).height();
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(manager->heightForRow(1), drawn + 2 + feedcell::kPadding);
  EXPECT_EQ(manager->identifierForRow(2), "QKLFullSummaryCell");
}

TEST_F(FeedRowsTest, LikeChangesTheRowAtOnceAndHandsTheRequestToTheHost) {
  auto host = std::make_shared<Host>();
  auto f = feed(5, 20011);
  auto manager = layout(f);
  manager->setParentController(host.get());
  auto* cell = cellOf<QKLFeedActionCell>(*manager, "QKLFeedActionCell");
  ASSERT_NE(cell, nullptr);
  cell->likeButton()->click();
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
    auto f = feed(id, id == 2 ? kMe : 20011);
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
  auto shown = [&] {
    QCoreApplication::processEvents();
    QPaintDevice* device = window.backingStore()->paintDevice();
    return device->devType() == QInternal::Image ? static_cast<QImage*>(device)->copy() : QImage();
  };
  auto rendered = [&] {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    window.render(&image);
    return image;
  };
  auto differing = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return int64_t{-1};
    int64_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) count += (a.pixel(x, y) | 0xff000000u) != (b.pixel(x, y) | 0xff000000u);
    }
    return count;
  };
  auto first = [&] { return posts[0]->feed; };
  const struct {
    const char* change;
    std::function<void()> run;
  } changes[] = {
      {"a first like adds the like row", [&] { FeedProvdier::udpateFeed(first(), true); }},
      {"another liker",
       [&] {
         first()->likeList()->push_back(user(20021, "张爸爸"));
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
    for (const auto& post : posts) changed.emplace(post.get(), post->rowLooks());
    change.run();
    for (const auto& post : posts) post->fillWithFeed(post->feed, true);
    screen->updateCellLayouts(layouts, changed);
    const QImage updated = shown();
    EXPECT_EQ(differing(updated, rendered()), 0) << "the window repainted all it changed";
    screen->tableView()->reloadData();
    shown();
    EXPECT_EQ(differing(updated, rendered()), 0) << "as a full reload shows it";
  }
  window.setRootViewController(nullptr);
}

}  // namespace
}  // namespace qkl
