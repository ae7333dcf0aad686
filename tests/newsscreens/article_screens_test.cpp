// The article, all-comments and ask-the-editor screens offscreen against the development
// server's news service, answered at once: opening by link, the page's comment link, the comment
// bar (a failed post keeps its text), collecting across the two screens, the deleted article,
// the scopes, deleting and liking from the rows, sharing, and the question's send button.

#include <gtest/gtest.h>

#include <QTest>

#include "common/NewsCommentHost.h"
#include "common/screens/ViewTips.h"
#include "devserver/news/NewsService.h"
#include "news/QKLNewsManager.h"
#include "news/screens/NewsScreens.h"
#include "news/screens/QKLCommentController.h"
#include "news/screens/QKLNewsCommentCell.h"
#include "news/screens/QKLNewsCommentController.h"
#include "news/screens/QKLNewsController.h"
#include "news/screens/QKLNewsFeedbackController.h"
#include "platform/FixedTextMeasurer.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/news/NewsTypes.h"
#include "ui/AlertController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// These ids select the role in user(): the visitor gets 7, the parent 0 and any other id 1, so a
// viewer added here acts as a teacher until user() handles it.
constexpr int64_t kTeacher = 20001;
constexpr int64_t kParent = 20011;
constexpr int64_t kVisitor = 20031;

// The browser as the article embeds it: the address it was given and the reloads asked of it.
class FakePage : public ViewController, public NewsCommentPage {
 public:
  // Stores the address without counting it, while loadPageAddress() also raises repoints. An
  // address together with repoints at 0 therefore means the page was opened once and never moved.
  void setPageAddress(const std::string& url) override { address = url; }
  void loadPageAddress(const std::string& url) override {
    address = url;
    ++repoints;
  }
  void reloadComment() override { ++reloads; }
  std::string address;
  int reloads = 0;
  int repoints = 0;
};

// Serves both as the screens' login user and as the development server's user lookup, so the two
// sides agree on a viewer's role and nickname.
std::shared_ptr<QKLUserInfo> user(int64_t id) {
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(id);
  me->setRole(id == kVisitor ? 7 : (id == kParent ? 0 : 1));
  me->setNickName(id == kVisitor ? "赵访客" : (id == kParent ? "李妈妈" : "王老师"));
  me->setSchoolName("阳光小学");
  return me;
}

class ArticleScreensTest : public ::testing::Test {
 protected:
  // Wires the news screens for one viewer. Requests go straight into service_, and whatever the
  // screens report lands in the fixture's vectors for the test to read. Each call builds a new
  // registry, so the browser registration belongs to the latest call.
  NewsScreenServices services(int64_t viewer) {
    NewsScreenServices s;
    s.model.sender = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Recorded before the outcome is known, so a request that fails still counts in sent_ and
      // can be the one last() returns.
      sent_.push_back(request);
      // The failure works once: the flag is cleared before the error is returned, so a retry
      // reaches the server. service_ is not called on this path, which leaves its state unchanged.
      if (failNext_) {
        failNext_ = false;
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, -1001, "网络不给力", {}});
      }
      // The request crosses as its command and encoded form, as it would to a real server. A
      // missing reply becomes code -1 with an empty message; a refusal keeps the server's own code
      // and message.
      auto reply = service_.asService()(request->command(), request->encode(), viewer);
      if (!reply || reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(
            Error{kAppErrorDomain, reply ? reply->code : -1, reply ? reply->message : "", {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    s.model.loginUser = [viewer] { return user(viewer); };
    s.model.hub = hub_;
    // The prefix folds the flag into the text, so one string comparison checks both: true with
    // "发表成功" is stored as "ok:发表成功".
    s.model.status = [this](bool ok, const std::string& text) { statuses_.push_back((ok ? "ok:" : "error:") + text); };
    s.model.statistic = [this](const std::string& id, const std::map<std::string, std::string>& attributes) {
      // The colon belongs to the attribute's key "type:". With that attribute the entry reads
      // "id=value"; without it, the id alone.
      events_.push_back(id + (attributes.count("type:") ? "=" + attributes.at("type:") : ""));
    };
    s.measurer = std::make_shared<FixedTextMeasurer>();
    s.appName = "家校通";
    // Shows no share panel. It keeps the item, the flag and the callback, and the test calls
    // shareChosen_ itself to play the user's choice. The returned handle is only a non-null
    // placeholder.
    s.presentShare = [this](std::shared_ptr<QKLShare> item, bool classCircle, QWidget*,
                            std::function<void(const std::string&)> chosen) -> std::shared_ptr<void> {
      shared_ = item;
      sharedToCircle_ = classCircle;
      shareChosen_ = chosen;
      return std::make_shared<int>(0);
    };
    registry_ = std::make_unique<ScreenRegistry>();
    registry_->add("QKLWebBrowser", [this] {
      auto page = std::make_shared<FakePage>();
      // Only a weak reference is kept, so page_ does not prolong the page's life, and lock() gives
      // null when no browser was made or its screen is gone.
      page_ = page;
      return page;
    });
    registerNewsScreens(*registry_, s);
    s.screens = registry_.get();
    return s;
  }

  // Replaces whatever the window showed with a new navigation stack, which the tests that push and
  // pop screens need. It settles before returning, so callers can check the result directly.
  void show(std::shared_ptr<ViewController> screen) {
    window_.setRootViewController(std::make_shared<NavigationController>(std::move(screen)));
    window_.show();
    test::settle();
  }

  // Null until show() has installed a navigation controller as the root.
  NavigationController* navigation() { return dynamic_cast<NavigationController*>(window_.rootViewController().get()); }

  // Null when nothing was sent or when the latest request has another type, so a non-null result
  // proves both the type and that no request followed it.
  template <class T>
  std::shared_ptr<T> last() const {
    return sent_.empty() ? nullptr : std::dynamic_pointer_cast<T>(sent_.back());
  }

  // Lets go of the screens while the fixture's members still exist, because the callbacks given to
  // them capture this.
  void TearDown() override {
    window_.setRootViewController(nullptr);
    test::settle();
  }

  // Declared first and so destroyed last, after window_, which is declared at the end: the window
  // must not outlive the application scope.
  test::ApplicationScope app_;
  devserver::NewsService service_{[] {
    devserver::NewsService::Options options;
    options.userInfo = user;
    return options;
  }()};
  // One hub for each screen made in a test, whichever viewer it was made for. It carries posts,
  // likes and collects from one screen to another.
  std::shared_ptr<QKLNewsManager> hub_ = std::make_shared<QKLNewsManager>();
  std::unique_ptr<ScreenRegistry> registry_;
  std::weak_ptr<FakePage> page_;
  std::vector<std::shared_ptr<ProtocolStruct>> sent_;
  std::vector<std::string> statuses_;
  std::vector<std::string> events_;
  std::shared_ptr<QKLShare> shared_;
  bool sharedToCircle_ = false;
  std::function<void(const std::string&)> shareChosen_;
  bool failNext_ = false;
  Window window_;
};

// The link brings no address, so the page can open only with the one from the detail. That is why
// repoints must stay 0 here.
TEST_F(ArticleScreensTest, ALinkWithOnlyTheIdOpensThePageOnceTheDetailArrives) {
  auto article = std::make_shared<QKLNewsController>(services(kTeacher));
  article->setRouteValue("newsId", RouteValue(int64_t{1}));
  show(article);
  auto page = page_.lock();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->address.rfind("https://", 0), 0u);
  EXPECT_NE(page->address.find("newsId=1"), std::string::npos);
  EXPECT_EQ(page->repoints, 0) << "the page opened once, with the detail's address";
  EXPECT_FALSE(article->title().empty()) << "the detail's title names a screen the link gave none";
  ASSERT_TRUE(article->collectButton());
  EXPECT_TRUE(article->collectButton()->isSelected()) << "the server's state: the teacher collected article 1";
  EXPECT_FALSE(article->commentBar()->hidden());
  EXPECT_EQ(article->navigationItem()->rightBarButtonItems().size(), 2u);

  // A comment posted or liked elsewhere makes the page reload its comments; a collect of
  // another article changes nothing here.
  hub_->postComment().sendNext("post comment");
  hub_->isLike().sendNext(std::make_shared<QKLNewsCommentDetail>());
  EXPECT_EQ(page->reloads, 2);
  auto other = std::make_shared<QKLNews>();
  // A different id with the opposite state: if the article ignored the id, its button would lose
  // the selection here.
  other->setNewsId(2);
  other->setIsCollected(false);
  hub_->newsCollect().sendNext(other);
  EXPECT_TRUE(article->collectButton()->isSelected());
}

// Here the link has a web address of its own, so the page opens with it and is moved once when the
// detail names another. The title follows the same rule: the link's first, then the detail's.
TEST_F(ArticleScreensTest, ALinkWhosePageDiffersFromTheDetailsIsPointedAtTheDetails) {
  auto article = std::make_shared<QKLNewsController>(services(kTeacher));
  article->setRouteValue("newsId", RouteValue(int64_t{1}));
  article->setRouteValue("jumpUrl", RouteValue(std::string("https://127.0.0.1:8444/apph5/old.html")));
  article->setRouteValue("newsTitle", RouteValue(std::string("旧标题")));
  show(article);
  auto page = page_.lock();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->repoints, 1);
  EXPECT_NE(page->address.find("newsId=1"), std::string::npos) << page->address;
  EXPECT_NE(article->title(), "旧标题") << "the detail's title";
}

// Article 10341 is answered as deleted, so no detail arrives with a better address, and the link's
// file address is the only one the screen could have opened.
TEST_F(ArticleScreensTest, AnAddressThatIsNoWebPageNeverOpens) {
  auto article = std::make_shared<QKLNewsController>(services(kTeacher));
  article->setRouteValue("newsId", RouteValue(int64_t{10341}));
  article->setRouteValue("jumpUrl", RouteValue(std::string("file:///etc/passwd")));
  show(article);
  EXPECT_FALSE(page_.lock());
  EXPECT_TRUE(article->navigationItem()->rightBarButtonItems().empty()) << "a deleted article loses its buttons";
  bool tipShown = false;
  // The tip is looked up by its text among the labels under the view; |= keeps an earlier match
  // when later labels differ.
  for (auto* label : article->view()->findChildren<Label*>()) tipShown |= label->text() == QString::fromUtf8(QKLNewsController::kDeleted);
  EXPECT_TRUE(tipShown);

  // Another failure keeps the buttons.
  failNext_ = true;
  auto offline = std::make_shared<QKLNewsController>(services(kTeacher));
  offline->setRouteValue("newsId", RouteValue(int64_t{1}));
  show(offline);
  // The injected error has code -1001 rather than the server's answer for a deleted article, so
  // the screen keeps both buttons.
  EXPECT_EQ(offline->navigationItem()->rightBarButtonItems().size(), 2u);
}

TEST_F(ArticleScreensTest, TheCommentBarPostsAndAFailedPostKeepsItsText) {
  auto article = std::make_shared<QKLNewsController>(services(kTeacher));
  article->setRouteValue("newsId", RouteValue(int64_t{1}));
  show(article);
  GrowingTextView* field = article->commentBar()->textView();
  const size_t before = sent_.size();
  // A newline acts as the send key: the insert is refused and the field's text is posted instead,
  // or nothing when the field is empty.
  EXPECT_FALSE(field->insertTextAtCursor(QStringLiteral("\n")));
  EXPECT_EQ(sent_.size(), before) << "an empty field sends nothing";

  article->commentBar()->sync()->setSelected(true);
  // Set only after show(), so that the failure hits the post and not the request for the detail.
  failNext_ = true;
  field->setText("写得真好");
  field->insertTextAtCursor(QStringLiteral("\n"));
  EXPECT_EQ(field->text(), "写得真好");
  EXPECT_EQ(statuses_.back().rfind("error:", 0), 0u);

  // Sends the kept text again without touching the field or the toggle. The one-time failure is
  // used up, so this attempt reaches the server.
  field->insertTextAtCursor(QStringLiteral("\n"));
  auto posted = last<QKLPostWriteCommentReq>();
  ASSERT_TRUE(posted);
  EXPECT_TRUE(posted->isShared());
  EXPECT_TRUE(article->commentBar()->sync()->isSelected()) << "the toggle stays for the next comment";
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(statuses_.back(), "ok:发表成功");
  // Two attempts but one reload: the failed post must not make the page reload.
  EXPECT_EQ(page_.lock()->reloads, 1) << "the page reloads its comments after the post";
}

// The panel itself is not built here. What is checked is the class circle flag handed to
// presentShare: false for the visitor, true for the teacher.
TEST_F(ArticleScreensTest, TheVisitorHasNoBarAndFourShareTargets) {
  for (int64_t viewer : {kVisitor, kTeacher}) {
    auto article = std::make_shared<QKLNewsController>(services(viewer));
    article->setRouteValue("newsId", RouteValue(int64_t{2}));
    show(article);
    EXPECT_EQ(article->commentBar()->hidden(), viewer == kVisitor);
    article->share();
    ASSERT_TRUE(shared_);
    // The expected value changes between the passes, so a share left over from the visitor's pass
    // would fail the teacher's.
    EXPECT_EQ(sharedToCircle_, viewer != kVisitor);
    // The item carries two addresses: an app link made from the article's id, and the web page
    // taken from the detail.
    EXPECT_EQ(shared_->jumpUrl().value_or(""), "qkl://news?newsId=2");
    EXPECT_EQ(shared_->shareURL(), article->news()->h5Url());
    shareChosen_("QQ空间");
    EXPECT_EQ(events_.back(), "news_detail_page_share_item_clicked=QQ空间");
  }
}

TEST_F(ArticleScreensTest, ThePageOpensAllCommentsWhereACollectShowsOnTheArticle) {
  auto article = std::make_shared<QKLNewsController>(services(kParent));
  article->setRouteValue("newsId", RouteValue(int64_t{1}));
  show(article);
  // The parent has not collected article 1, unlike the teacher, so the collect made on the next
  // screen is a visible change.
  ASSERT_FALSE(article->collectButton()->isSelected());
  article->showNewsComment();
  test::settle();
  auto* comments = dynamic_cast<QKLCommentController*>(navigation()->topViewController().get());
  ASSERT_TRUE(comments);
  // Compares pointers, not contents. Sharing the record is what lets a collect made on the
  // comments screen show in article->news().
  EXPECT_EQ(comments->news(), article->news()) << "the same record";
  QKLNewsCommentController* list = comments->commentListController();
  ASSERT_EQ(list->tableView()->numberOfRows(0), 10);
  // The list request's actType is 1 for the newest comments and 2 for the hot ones.
  EXPECT_EQ(last<QKLGetNewsCommentListReq>()->actType(), 1);

  comments->toggleCollect();
  EXPECT_EQ(statuses_.back(), "ok:收藏成功");
  EXPECT_TRUE(article->news()->isCollected());

  // The hot scope records its own event and loads the hot list once; going back shows the
  // newest list without a request.
  comments->scope(comments->scopeHot());
  test::settle();
  EXPECT_EQ(events_.back(), "news_detail_page_allComment_page_hotBtn_clicked");
  EXPECT_EQ(last<QKLGetNewsCommentListReq>()->actType(), 2);
  // Counted before switching back; an equal count afterwards shows that the newest list was kept
  // and not fetched again.
  const size_t requests = sent_.size();
  comments->scope(comments->scopeNew());
  EXPECT_EQ(events_.back(), "news_detail_page_allComment_page_newBtn_clicked");
  EXPECT_EQ(sent_.size(), requests);

  // A comment posted while the hot list shows tops the newest list, which is then shown.
  comments->scope(comments->scopeHot());
  comments->commentBar()->textView()->setText("我也来说两句");
  comments->commentBar()->textView()->insertTextAtCursor(QStringLiteral("\n"));
  test::settle();
  EXPECT_TRUE(comments->scopeNew()->isSelected());
  // Each scope has a view model of its own, so this pointer comparison shows that the list itself
  // moved to the newest scope, not just the selected button.
  EXPECT_EQ(list->viewModel(), list->viewModelNew());
  EXPECT_EQ((*list->viewModel()->commentList())[0]->content().value_or(""), "我也来说两句");
  // The article's page is still alive beneath the pushed screen and learns of a post made there.
  EXPECT_EQ(page_.lock()->reloads, 1);

  navigation()->popViewController(false);
  test::settle();
  ASSERT_TRUE(article->collectButton());
  EXPECT_TRUE(article->collectButton()->isSelected()) << "back on the article, the collect shows";
}

TEST_F(ArticleScreensTest, RowsDeleteOwnCommentsAndALikeThatFailsComesBack) {
  auto comments = std::make_shared<QKLCommentController>(services(kTeacher));
  auto news = std::make_shared<QKLNews>();
  // The id is all the screen needs to load comments, so no article has to be opened first.
  news->setNewsId(1);
  comments->setNews(news);
  show(comments);
  QKLNewsCommentController* list = comments->commentListController();
  TableView* table = list->tableView();
  int own = -1;
  int other = -1;
  // The rows on screen: the newest comments alternate between the teacher's and the parent's.
  for (int row = 0; row < table->numberOfRows(0); ++row) {
    auto* cell = dynamic_cast<QKLNewsCommentCell*>(table->cellForRow(IndexPath{0, row}));
    // A row without a cell ends the scan. Later rows overwrite earlier ones, so own and other end
    // up as the last visible row of each kind; a hidden delete button marks someone else's
    // comment.
    if (!cell) break;
    (cell->deleteButton()->isHidden() ? other : own) = row;
  }
  ASSERT_GE(own, 0);
  ASSERT_GE(other, 0);

  auto* cell = dynamic_cast<QKLNewsCommentCell*>(table->cellForRow(IndexPath{0, other}));
  // The starting state is read rather than assumed, so the check holds whether or not the server
  // has this comment liked.
  const bool liked = cell->like()->isSelected();
  failNext_ = true;
  cell->like()->click();
  test::settle();
  // The cell is looked up again because the table may have refreshed the row after the failure.
  cell = dynamic_cast<QKLNewsCommentCell*>(table->cellForRow(IndexPath{0, other}));
  EXPECT_EQ(cell->like()->isSelected(), liked) << "the row shows the stored state again";
  EXPECT_EQ(statuses_.back().rfind("error:", 0), 0u);

  const int rows = table->numberOfRows(0);
  // The id is read before deleting, since afterwards the same index refers to another comment.
  const int64_t ownId = (*list->viewModel()->commentList())[static_cast<size_t>(own)]->commentId();
  cell = dynamic_cast<QKLNewsCommentCell*>(table->cellForRow(IndexPath{0, own}));
  cell->deleteButton()->click();
  test::settle();
  auto* alert = dynamic_cast<AlertController*>(window_.topViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "确认删除该评论?");
  // Action 1 is the confirming one; the row and the server's comment go only after it.
  alert->performAction(1);
  test::settle();
  EXPECT_EQ(table->numberOfRows(0), rows - 1);
  EXPECT_EQ(statuses_.back(), "ok:删除评论成功");
  // The table alone would show only a local removal, so the server's own list is checked for the
  // id as well.
  const auto left = service_.commentIds(1);
  EXPECT_EQ(std::find(left.begin(), left.end(), ownId), left.end());
}

TEST_F(ArticleScreensTest, AnArticleWithoutCommentsShowsTheTipAndVisitorsCannotLike) {
  auto comments = std::make_shared<QKLCommentController>(services(kVisitor));
  auto news = std::make_shared<QKLNews>();
  news->setNewsId(4);
  comments->setNews(news);
  show(comments);
  bool tipShown = false;
  for (auto* label : comments->view()->findChildren<Label*>()) {
    // isVisibleTo() asks whether the label would show along with the view, so a tip that exists
    // but is hidden does not count.
    tipShown |= label->isVisibleTo(comments->view()) && label->text() == QString::fromUtf8(QKLNewsCommentController::kEmpty);
  }
  EXPECT_TRUE(tipShown);
  EXPECT_TRUE(comments->commentBar()->hidden());

  // Article 1 has comments, which gives the visitor a row on which to find the like button
  // disabled.
  auto withComments = std::make_shared<QKLCommentController>(services(kVisitor));
  auto first = std::make_shared<QKLNews>();
  first->setNewsId(1);
  withComments->setNews(first);
  show(withComments);
  auto* cell = dynamic_cast<QKLNewsCommentCell*>(withComments->commentListController()->tableView()->cellForRow(IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->like()->isEnabled());
  EXPECT_TRUE(cell->deleteButton()->isHidden());
}

TEST_F(ArticleScreensTest, TheQuestionSendsWhenTypedAndTheScreenClosesAfterward) {
  // A plain screen at the root gives the question screen something to return to when it closes.
  auto home = std::make_shared<ViewController>();
  show(home);
  auto ask = std::make_shared<QKLNewsFeedbackController>(services(kParent));
  navigation()->pushViewController(ask, false);
  test::settle();
  EXPECT_FALSE(ask->sendItem()->enabled);
  EXPECT_EQ(ask->tips()->text().toStdString(), QKLNewsFeedbackController::tipsText("家校通"));
  EXPECT_NE(ask->tips()->text().indexOf(QStringLiteral("家校通小编")), -1);
  ask->textView()->insertTextAtCursor(QStringLiteral(" "));
  EXPECT_TRUE(ask->sendItem()->enabled) << "spaces enable the button";
  // Removes the space typed above, because the stored question is later compared with the exact
  // text.
  ask->textView()->setText("");
  ask->textView()->insertTextAtCursor(QStringLiteral("孩子沉迷手机怎么办？"));
  ask->send();
  EXPECT_EQ(statuses_.back(), "ok:提交成功");
  EXPECT_EQ(service_.questions().back().second, "孩子沉迷手机怎么办？");
  EXPECT_EQ(navigation()->topViewController(), ask) << "it closes half a second later";
  // Waits 700 ms, past the half second before closing. qWait() keeps the event loop running,
  // without which the delayed close could not happen.
  QTest::qWait(700);
  test::settle();
  EXPECT_EQ(navigation()->topViewController(), home);
}

}  // namespace
}  // namespace qkl
