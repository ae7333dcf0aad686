// Read status opened from the teacher's and the staff's notice lists over the development
// server: a class notice to two classes switched through the title's menu (a class seen before
// sends nothing), and a school notice to the whole school shown as a ratio chart; offscreen.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/screens/FeatureGuideView.h"
#include "common/screens/PopoverView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLRatioView.h"
#include "common/screens/QKLReadStatusCell.h"
#include "common/screens/QKLReadStatusController.h"
#include "devserver/notices/NoticesService.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/QKLNoticeTableViewCell.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "platform/FixedTextMeasurer.h"
#include "platform/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Opens the read-status screen the way a user does, from a row of the notice list, with an
// in-process development server answering. openReadStatus() builds the list for a viewer, presses
// the button of the first notice its filter accepts and returns the screen on top. The tests then
// read sections, headers and the chart directly from that screen, where section 0 holds those who
// have read the notice and section 1 those who have not. The logged requests show when a class is
// fetched and when it comes from memory.
class ReadStatusScreenTest : public ::testing::Test {
 protected:
  ReadStatusScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, options()) {}
  // Takes the screens out of the window before any member goes, since their callbacks capture this
  // and the list was given a pointer to defaults_.
  ~ReadStatusScreenTest() override { window_.setRootViewController(nullptr); }

  static devserver::NoticesService::Options options() {
    devserver::NoticesService::Options o;
    o.photoUrl = [](int i) { return "http://images.localhost:1/" + std::to_string(i) + ".jpg"; };
    o.isStoredPhoto = [](const std::string&) { return true; };
    return o;
  }

  // The list of `viewer`, scrolled to its first own notice of the kind that `wanted` accepts,
  // whose "查看反馈" is then pressed; the read-status screen it opened.
  std::shared_ptr<QKLReadStatusController> openReadStatus(int64_t viewer,
                                                          const std::function<bool(const QKLUnifiedNotice&)>& wanted) {
    NoticeScreenServices s;
    // Runs each request through the server within the call, after logging its command. A non-zero
    // reply code becomes an error signal carrying the server's message.
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    s.models.metrics = {std::make_shared<FixedTextMeasurer>(14, 17), 375};
    s.models.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    s.defaults = &defaults_;
    // Kept in the fixture, so the list stays reachable after the read-status screen has been
    // pushed over it.
    list_ = QKLSchoolNoticeController::instantiate(s);
    window_.setRootViewController(std::make_shared<NavigationController>(list_));
    window_.show();
    test::settle();
    // The defaults are new in each test, so the list can show its first-visit guide; it is removed
    // before a row is used.
    FeatureGuideView::dismissFeatureGuideViewOnView(list_->navigationController()->view());
    test::settle();
    const auto& model = list_->viewModel();
    // Walks the notices loaded by the first page and loads no further one, so a wanted notice has
    // to be among them.
    for (int64_t i = 0; i < model->notificationCount(); ++i) {
      auto notice = model->noticeByCellModel(*model->cellModelForIndexpath(i));
      // The null check comes first because the filter takes a reference. Style 3 marks the rows
      // whose button opens the read status; a notice that matches the filter but has another style
      // is passed over.
      if (!notice || !wanted(*notice) || model->cellModelForIndexpath(i)->rightButtonStyle() != 3) continue;
      TableView* table = list_->tableView();
      // The notices are in the last section, whether or not a tip row takes the one before it.
      const IndexPath path{list_->numberOfSections(*table) - 1, static_cast<int>(i)};
      table->scrollToRow(path, TableViewScrollPosition::kTop, false);
      test::settle();
      auto* cell = dynamic_cast<QKLNoticeTableViewCell*>(table->cellForRow(path));
      if (!cell) return nullptr;
      QTest::mouseClick(cell->confirmButton(), Qt::LeftButton);
      test::settle();
      // Null when the press led to some other screen, as it is when no notice matched; the tests
      // assert on the result before using it.
      return std::dynamic_pointer_cast<QKLReadStatusController>(list_->navigationController()->topViewController());
    }
    return nullptr;
  }
  size_t count(const std::string& command) const { return std::count(requests_.begin(), requests_.end(), command); }
  // Gives the text of the header's first label, or an empty string when the section has no header
  // view or the view has no label.
  static std::string header(QKLReadStatusController& screen, int section) {
    auto* view = screen.viewForHeader(*screen.tableView(), section);
    if (!view) return "";
    auto labels = view->findChildren<Label*>();
    return labels.isEmpty() ? "" : labels.front()->text().toStdString();
  }
  // Asks the screen for its cells rather than the table, so rows outside the visible part are
  // included. Each entry is the name, a bar and the status text; without a status it ends in the
  // bar. The texts are copied at once, so they do not depend on the cell afterwards.
  static std::vector<std::string> rows(QKLReadStatusController& screen, int section) {
    std::vector<std::string> names;
    for (int row = 0; row < screen.numberOfRows(*screen.tableView(), section); ++row) {
      auto* cell = dynamic_cast<QKLReadStatusCell*>(screen.cellForRow(*screen.tableView(), {section, row}));
      names.push_back(cell->nameLabel()->text().toStdString() + "|" + cell->statusLabel()->text().toStdString());
    }
    return names;
  }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::NoticesService service_;
  QTemporaryDir dir_;
  UserDefaults defaults_{std::filesystem::path(dir_.path().toStdString()) / "defaults.json"};
  std::vector<std::string> requests_;
  std::vector<std::string> events_;
  std::shared_ptr<QKLSchoolNoticeController> list_;
  Window window_;
};

TEST_F(ReadStatusScreenTest, AClassNoticeToTwoClassesSwitchesThroughTheTitle) {
  // The class notice and its class list are tested for null before the size is read, as the filter
  // also sees school notices.
  auto screen = openReadStatus(20001, [](const QKLUnifiedNotice& n) {
    return n.classNotice() && n.classNotice()->classInfos() && n.classNotice()->classInfos()->size() == 2;
  });
  ASSERT_TRUE(screen);
  EXPECT_EQ(events_.back(), "20400_02");
  EXPECT_EQ(count("GetNoticeCheckFeedbackReq"), 1u);
  QKLNavigationTitleView* title = screen->titleView();
  ASSERT_TRUE(title) << "two classes get the class switch";
  const std::string first = title->titleLabel()->text().toStdString();
  // Both sections are kept as plain text, to be compared with what the screen shows after
  // switching away and back.
  const auto firstRows = std::make_pair(rows(*screen, 0), rows(*screen, 1));
  const size_t people = firstRows.first.size() + firstRows.second.size();
  ASSERT_GT(people, 0u);
  // With 3 readers and 5 others, section 0 reads "3/8已查看". With no readers section 0 is empty, so
  // section 1 is checked instead, and for 8 people it reads "8/8未查看".
  EXPECT_EQ(header(*screen, firstRows.first.empty() ? 1 : 0),
            firstRows.first.empty() ? std::to_string(people) + "/" + std::to_string(people) + "未查看"
                                    : std::to_string(firstRows.first.size()) + "/" + std::to_string(people) + "已查看");

  // The title's menu lists both classes; the second one is asked for, the first comes back from memory.
  title->actionTitleTouched();
  test::settle();
  auto popovers = window_.findChildren<PopoverView*>();
  ASSERT_EQ(popovers.size(), 1);
  ASSERT_EQ(popovers.front()->popoverItems().size(), 2u);
  // Row 1 is the second class, the one not loaded yet, so this choice has to send a request.
  popovers.front()->didSelectRow(*popovers.front()->contentView(), {0, 1});
  test::settle();
  EXPECT_EQ(count("GetNoticeCheckFeedbackReq"), 2u);
  EXPECT_NE(title->titleLabel()->text().toStdString(), first);
  EXPECT_FALSE(title->isArrowUp()) << "the arrow turns down when the menu goes";
  // Goes back to the first class by its id instead of through the menu. The request count must
  // stay at 2 and the rows must equal those saved at the start.
  screen->reloadDataWithClassId(screen->viewModel()->getClassList()->front()->classId());
  test::settle();
  EXPECT_EQ(count("GetNoticeCheckFeedbackReq"), 2u) << "a class seen before sends nothing";
  EXPECT_EQ(std::make_pair(rows(*screen, 0), rows(*screen, 1)), firstRows);
  EXPECT_FALSE(screen->tableView()->tableHeaderView() == screen->headerView()) << "no ratio chart for class notices";
}

TEST_F(ReadStatusScreenTest, AWholeSchoolNoticeShowsTheRatioChart) {
  // Type 1 is the notice to the whole school, which gets the chart; the staff test below picks
  // type 2, which gets a list of people.
  auto screen = openReadStatus(20003, [](const QKLUnifiedNotice& n) {
    return n.schoolNotice() && n.schoolNotice()->noticeType() == 1;
  });
  ASSERT_TRUE(screen);
  EXPECT_EQ(count("GetSchoolNoticeFeedBackReq"), 1u);
  EXPECT_FALSE(screen->titleView());
  EXPECT_EQ(screen->title(), "学校通知") << "no class: the caller's title stays";
  ASSERT_EQ(screen->tableView()->tableHeaderView(), screen->headerView());
  EXPECT_EQ(screen->headerView()->height(), 250);
  EXPECT_EQ(screen->ratioView()->subTitleLabel()->text(), QStringLiteral("已查看"));
  EXPECT_GT(screen->ratioView()->finishRatio(), 0);
  // Only the first two characters are compared, so the check does not depend on the figures that
  // follow.
  EXPECT_EQ(screen->ratioLabel()->text().left(2), QStringLiteral("已有"));
  // Adding the two sections checks both at once: the sum is 0 only if neither has a row, so the
  // chart stands in place of the names.
  EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0) + screen->numberOfRows(*screen->tableView(), 1), 0);
  EXPECT_EQ(screen->heightForHeader(*screen->tableView(), 0), 0.1) << "sections without rows show no header";
}

TEST_F(ReadStatusScreenTest, ASchoolNoticeToTheStaffListsItsReaders) {
  auto screen = openReadStatus(20003, [](const QKLUnifiedNotice& n) {
    return n.schoolNotice() && n.schoolNotice()->noticeType() == 2;
  });
  ASSERT_TRUE(screen);
  EXPECT_NE(screen->tableView()->tableHeaderView(), screen->headerView());
  const auto read = rows(*screen, 0);
  const auto unread = rows(*screen, 1);
  // Everyone counted by the view model must appear in exactly one of the two sections, or at least
  // the totals must agree.
  EXPECT_EQ(read.size() + unread.size(), static_cast<size_t>(screen->viewModel()->totalStatusCount()));
  // Needed for the loop below, which would pass without checking anything if nobody were unread.
  EXPECT_GT(unread.size(), 0u);
  // Cuts each entry from the bar onwards: "A|" leaves "|" and passes, while "A|x" would leave "|x"
  // and fail.
  for (const std::string& row : unread) EXPECT_EQ(row.substr(row.find('|')), "|") << "no tag among the unread";
}

}  // namespace
}  // namespace qkl
