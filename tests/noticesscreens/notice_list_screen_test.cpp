// The notice list on screen over the development server's notices: the first page and its counts,
// confirming (also from the unchecked list), deleting, the buy guide and the purchase, load
// errors, folding and the feature guide; offscreen.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/screens/FeatureGuideView.h"
#include "common/screens/QKLPayGuide.h"
#include "common/screens/QKLUnreadTableViewCell.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "devserver/notices/NoticesService.h"
#include "foundation/NotificationCenter.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/QKLNoticeTableViewCell.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "platform/FixedTextMeasurer.h"
#include "platform/UserDefaults.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Drives the notice list controller in a real window, with an in-process development server
// answering its requests. A test calls show() with a viewer's id, which wires the screen to the
// fixture through services(), and then acts through taps, clicks, paging calls or notifications.
// Requests, statistic events and cleared counters are logged in the fixture's vectors, so a test
// can check what was sent as well as what is displayed. Screen and server share the fixture's
// state, and failing_ turns replies into errors. Each action is followed by test::settle() before
// its result is read.
class NoticeListScreenTest : public ::testing::Test {
 protected:
  NoticeListScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, options()) {}
  // Lets go of the screens while the fixture's members still live: the callbacks given to them
  // capture this, and they were handed pointers to notifications_ and defaults_.
  ~NoticeListScreenTest() override { window_.setRootViewController(nullptr); }

  // Static because the constructor's initialiser list calls it before the members exist.
  static devserver::NoticesService::Options options() {
    devserver::NoticesService::Options o;
    o.photoUrl = [](int i) { return "http://images.localhost:1/" + std::to_string(i) + ".jpg"; };
    o.isStoredPhoto = [](const std::string&) { return true; };
    return o;
  }

  // Builds the screen's dependencies for one viewer. The id is captured by the send callback, so
  // two screens opened in one test for different viewers each keep asking as their own.
  NoticeScreenServices services(int64_t viewer) {
    NoticeScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Logged before the failure check, so a request that is made to fail still counts.
      requests_.push_back(request->command());
      // failing_ is read on each send rather than when the services are built, so a test can
      // switch errors on under a screen that is already open.
      if (failing_) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 500, "服务器开小差了", {}});
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // A refusal by the server takes the same error path as a failed request, but with the
      // server's own code and message.
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    s.models.metrics = {std::make_shared<FixedTextMeasurer>(14, 17), 375};
    s.models.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    s.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    s.notifications = &notifications_;
    s.defaults = &defaults_;
    return s;
  }
  // Makes the screen the root of a navigation controller and waits for its first load, so callers
  // can read rows at once. It can be called twice in a test: the window then takes the new root,
  // while requests_ and the other logs keep their earlier entries.
  std::shared_ptr<QKLSchoolNoticeController> show(int64_t viewer) {
    auto screen = QKLSchoolNoticeController::instantiate(services(viewer));
    screen->setTitle("通知");  // as the first tab opens it
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  size_t count(const std::string& command) const { return std::count(requests_.begin(), requests_.end(), command); }
  // The notices are in the last section: with a tip row there are two sections and they are in
  // section 1, without it in section 0. The row is scrolled into view first so that the table has
  // a cell for it. Gives null when there is no cell or it is of another class. Fetch the cell
  // again after anything that may reload the table.
  static QKLNoticeTableViewCell* rowCell(QKLSchoolNoticeController& screen, int row) {
    TableView* table = screen.tableView();
    const IndexPath path{screen.numberOfSections(*table) - 1, row};
    table->scrollToRow(path, TableViewScrollPosition::kTop, false);
    test::settle();
    return dynamic_cast<QKLNoticeTableViewCell*>(table->cellForRow(path));
  }
  // A box may be presented by the screen itself or by its navigation controller, so both are
  // tried. The result is null when nothing is presented or when it is not an alert.
  AlertController* alert(QKLSchoolNoticeController& screen) {
    ViewController* shown = screen.presentedViewController() ? screen.presentedViewController()
                                                             : screen.navigationController()->presentedViewController();
    return dynamic_cast<AlertController*>(shown);
  }

  // Members are built in this order and destroyed in reverse: the application scope must exist
  // before the window, service_ takes server_, and defaults_ takes its path from dir_.
  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::NoticesService service_;
  QTemporaryDir dir_;
  // Each test gets a new fixture and thus an empty directory, so nothing is remembered from
  // another test. The feature guide's first visit relies on that.
  UserDefaults defaults_{std::filesystem::path(dir_.path().toStdString()) / "defaults.json"};
  NotificationCenter notifications_;
  std::vector<std::string> requests_;
  std::vector<std::string> events_;
  std::vector<std::string> cleared_;
  bool failing_ = false;
  Window window_;
};

TEST_F(NoticeListScreenTest, FirstPageClearsCountsShowsTheTipAndLoadsMore) {
  auto screen = show(20002);
  EXPECT_EQ(count("GetNoticeListByAPPReq"), 1u) << "the first load starts once the screen shows";
  EXPECT_EQ(cleared_, (std::vector<std::string>{"main.classNotice", "main.schoolNotice"}));
  ASSERT_EQ(screen->numberOfSections(*screen->tableView()), 2) << "the tip row";
  auto* tip = dynamic_cast<QKLUnreadTableViewCell*>(screen->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->messageLabel()->text().toStdString(), "澜汀卡服务将于下月到期，点此续费");
  // Kept as a number, since the view model's count grows with the next page.
  const int64_t first = screen->viewModel()->notificationCount();

  screen->paging()->loadMore();  // what a scroll to the end starts
  test::settle();
  EXPECT_GT(screen->viewModel()->notificationCount(), first);
  EXPECT_EQ(cleared_.size(), 2u) << "a later page clears nothing";

  // The tip opens its page (no browser here) and goes; the count line takes its place.
  screen->didSelectRow(*screen->tableView(), {0, 0});
  test::settle();
  tip = dynamic_cast<QKLUnreadTableViewCell*>(screen->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->messageLabel()->text(),
            QStringLiteral("您还有%1条通知未确认").arg(screen->viewModel()->uncheckCount()));
}

// Each notice ends with a line across the list, so a row's button is not read as the next row's.
TEST_F(NoticeListScreenTest, EveryRowEndsWithALineAcrossTheList) {
  // The bottom pixel row of each picture is sampled at both edges and in the middle; for a picture
  // 375 wide that is x = 0, 187 and 374. A line inset on either side would miss an edge sample.
  auto screen = show(20002);
  for (int row = 0; row < 3; ++row) {
    QKLNoticeTableViewCell* cell = rowCell(*screen, row);
    ASSERT_TRUE(cell);
    const QImage picture = cell->grab().toImage();
    for (int x : {0, picture.width() / 2, picture.width() - 1}) {
      EXPECT_EQ(picture.pixelColor(x, picture.height() - 1), QColor(0xe5, 0xe5, 0xe5)) << "row " << row << " at " << x;
    }
  }
}

TEST_F(NoticeListScreenTest, ConfirmingInTheUncheckedListUpdatesTheOpenerWithoutAFetch) {
  auto screen = show(20002);
  // Without a tip the first row is the unconfirmed count, and tapping that opens the unchecked
  // list. With the tip still set, the tap would open the tip's page instead.
  screen->viewModel()->setTip(nullptr);
  const int64_t before = screen->viewModel()->uncheckCount();
  screen->didSelectRow(*screen->tableView(), {0, 0});
  test::settle();
  EXPECT_EQ(events_.back(), "20400_01");
  auto unchecked = std::dynamic_pointer_cast<QKLSchoolNoticeController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(unchecked && unchecked->isMyUnchecked());
  EXPECT_EQ(unchecked->numberOfSections(*unchecked->tableView()), 1) << "no tip row there";
  EXPECT_TRUE(unchecked->navigationItem()->rightBarButtonItems().empty()) << "no 发通知 there";

  auto* cell = rowCell(*unchecked, 0);
  ASSERT_TRUE(cell);
  // A copy of the cell's model handle, needed below to find the notice again after the click has
  // changed the list.
  const auto row = cell->model();
  // Style 1 is a row still to be confirmed. The same button serves other styles too, so the style
  // is checked before pressing it.
  ASSERT_EQ(row->rightButtonStyle(), 1);
  // Taken after the unchecked list has opened, so that only requests caused by the confirmation
  // would raise the count.
  const size_t lists = count("GetNoticeListByAPPReq");
  QTest::mouseClick(cell->confirmButton(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(events_.back(), "20400_03");
  EXPECT_EQ(service_.confirmed(20002, row->isSchoolNotice()).count(row->dataId()), 1u) << "confirmed on the server";
  EXPECT_EQ(screen->viewModel()->uncheckCount(), before - 1) << "the opener's count";
  // Stays false when the row is not found, so a notice that vanished from the opener's list fails
  // the check as well. The id is compared together with the school flag, as the server looks
  // notices up by both.
  bool opener = false;
  for (int64_t i = 0; i < screen->viewModel()->notificationCount(); ++i) {
    const auto& r = screen->viewModel()->cellModelForIndexpath(i);
    if (r->dataId() == row->dataId() && r->isSchoolNotice() == row->isSchoolNotice()) opener = r->rightButtonStyle() == 2;
  }
  EXPECT_TRUE(opener) << "the opener's row shows it confirmed";
  EXPECT_EQ(count("GetNoticeListByAPPReq"), lists) << "without a fetch";
}

TEST_F(NoticeListScreenTest, TheTeacherDeletesHisOwnAfterAskingAndSeesHisButton) {
  auto screen = show(20001);
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItems().empty()) << "发通知";
  // The list's guide takes the first tap.
  FeatureGuideView* guide = FeatureGuideView::guideOnView(screen->navigationController()->view());
  ASSERT_TRUE(guide);
  QTest::mouseClick(guide->actionButton(), Qt::LeftButton);
  test::settle();
  auto* cell = rowCell(*screen, 0);
  ASSERT_TRUE(cell);
  // Held past the deletion, when the cell may already show another notice.
  const auto row = cell->model();
  ASSERT_TRUE(row->showDeletedButton());
  EXPECT_EQ(cell->confirmButton()->title(), "查看反馈");
  QTest::mouseClick(cell->deleteButton(), Qt::LeftButton);
  test::settle();
  AlertController* box = alert(*screen);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->alertTitle(), "确定删除通知吗？");
  EXPECT_TRUE(service_.exists(row->dataId(), row->isSchoolNotice()));
  // Action 1 is the one that deletes. The check just before shows that pressing the row's button
  // alone removes nothing on the server.
  box->performAction(1);
  test::settle();
  EXPECT_FALSE(service_.exists(row->dataId(), row->isSchoolNotice()));
  EXPECT_NE(screen->viewModel()->cellModelForIndexpath(0)->dataId(), row->dataId());
}

TEST_F(NoticeListScreenTest, TheBuyGuideCoversTheListUntilThePurchase) {
  auto screen = show(20011);
  ASSERT_TRUE(screen->guide());
  EXPECT_EQ(screen->guide()->geometry().width(), screen->tableView()->width()) << "the table's full width";
  EXPECT_FALSE(screen->tableView()->isScrollEnabled());
  EXPECT_FALSE(tipView(screen->tableView()) && tipView(screen->tableView())->isVisible()) << "no empty tip under it";

  // The service is opened on the server before the notification goes out, because the screen
  // reacts to the notification by loading, and that load has to find the purchase in place.
  service_.openService(20011);
  notifications_.post("BaseServiceBuySuccess");
  test::settle();
  EXPECT_FALSE(screen->guide());
  EXPECT_TRUE(screen->tableView()->isScrollEnabled());
  EXPECT_GT(screen->viewModel()->notificationCount(), 0);
}

TEST_F(NoticeListScreenTest, ALoadErrorKeepsTheRowsOrShowsItsTextOnAnEmptyList) {
  // Set before show(), as the first load runs inside it and must fail for the list to stay empty.
  failing_ = true;
  auto empty = show(20002);
  ASSERT_TRUE(tipView(empty->tableView()));
  EXPECT_TRUE(tipView(empty->tableView())->isVisible());

  failing_ = false;
  auto screen = show(20001);
  const int64_t rows = screen->viewModel()->notificationCount();
  // Switched on only after the first page has arrived, so the refresh fails with rows on screen
  // that must survive it.
  failing_ = true;
  screen->paging()->refresh();
  test::settle();
  EXPECT_EQ(screen->viewModel()->notificationCount(), rows);
}

TEST_F(NoticeListScreenTest, FoldingAndTheFeatureGuideOnce) {
  auto screen = show(20001);
  FeatureGuideView* guide = FeatureGuideView::guideOnView(screen->navigationController()->view());
  ASSERT_TRUE(guide) << "shown on the first visit";
  // The hole is round about the title.
  QWidget* title = nullptr;
  for (auto* label : screen->navigationController()->navigationBar()->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text() == QStringLiteral("通知")) title = label;
  }
  ASSERT_TRUE(title);
  // Both centres are mapped into the window's coordinates so they can be compared. The two-pixel
  // tolerance absorbs integer rounding: a title 20 high has its QRect centre at 9, not 10.
  const QPointF centre = title->mapTo(title->window(), title->rect().center());
  const QPointF hole = guide->mapTo(title->window(), guide->focusRect().center().toPoint());
  EXPECT_LT(std::abs(hole.y() - centre.y()), 2.0) << hole.y() << " " << centre.y();
  EXPECT_LT(std::abs(hole.x() - centre.x()), 2.0);
  EXPECT_EQ(guide->focusRect().size(), QSizeF(46, 46));
  FeatureGuideView::dismissFeatureGuideViewOnView(screen->navigationController()->view());
  test::settle();
  // Asks again directly, without leaving the screen; the guide must stay away because the first
  // showing was remembered.
  screen->showFeatureGuideViewIfNeed();
  EXPECT_FALSE(FeatureGuideView::guideOnView(screen->navigationController()->view())) << "once";

  // Looks for the first folded row, type 1. The -1 remains when there is none, and the assertion
  // below then stops the test before the value is used as a row.
  int64_t folded = -1;
  for (int64_t i = 0; i < screen->viewModel()->notificationCount(); ++i) {
    if (screen->viewModel()->cellModelForIndexpath(i)->unflodContentType() == 1) {
      folded = i;
      break;
    }
  }
  ASSERT_GE(folded, 0) << "the demo's long texts fold";
  auto* cell = rowCell(*screen, static_cast<int>(folded));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->unflodButton()->title(), "查看全文");
  // Stored as a number before the click, since unfolding changes the height the model reports.
  // Both heights use the same metrics, so the text alone accounts for the difference.
  const double before = cell->model()->cellHeight(screen->viewModel()->services().metrics);
  QTest::mouseClick(cell->unflodButton(), Qt::LeftButton);
  test::settle();
  EXPECT_GT(screen->viewModel()->cellModelForIndexpath(folded)->cellHeight(screen->viewModel()->services().metrics), before);
  // Fetched again, because unfolding may have given the row another cell.
  cell = rowCell(*screen, static_cast<int>(folded));
  EXPECT_EQ(cell->unflodButton()->title(), "收起");
}

}  // namespace
}  // namespace qkl
