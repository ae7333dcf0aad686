// The person picker on screen, offscreen: its checks answer the mouse where a person clicks them,
// and a screen reader's press.

#include <gtest/gtest.h>

#include <QTest>

#include "addressbook/AddressBookTesting.h"
#include "addressbook/QKLReceiverListManager.h"
#include "classinfo/QKLPersonPickerViewModel.h"
#include "classinfo/screens/QKLCheckListHeaderView.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "common/screens/ProgressOverlay.h"
#include "storage/KeyValueStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Puts the picker in a shown window with three different people in two groups. Clicks go through
// the real widgets, and their effect is read from the model, from the header and from the number
// of distinct people the picker reports.
class PersonPickerScreenTest : public ::testing::Test {
 protected:
  PersonPickerScreenTest() {
    model_->setGroupList(std::make_shared<QKLPersonPickerViewModel::Groups>(
        QKLPersonPickerViewModel::Groups{testing::groupV2("语文组", {1, 2}), testing::groupV2("数学组", {3})}));
    picker_ = QKLPersonPickerViewController::instantiateWithViewModel(model_);
    picker_->setSelectedPersonDidChanged(
        [this](const QKLPersonPickerViewModel::Members&, size_t distinct, bool) { reported_ = distinct; });
    window_.setRootViewController(std::make_shared<NavigationController>(picker_));
    window_.show();
    test::settle();
  }
  // Takes the screen out of the window while all members still exist. Left to the members' own
  // destruction, the window would go only after `reported_`, to which the picker's callback
  // writes.
  ~PersonPickerScreenTest() override { window_.setRootViewController(nullptr); }

  // Finds a group's header among the table's child widgets. The header for all people has the same
  // type and is ruled out by its pointer, and hidden headers are passed over. Gives null when no
  // visible header has the section.
  QKLCheckListHeaderView* groupHeader(int section) {
    for (auto* widget : picker_->tableView()->findChildren<QWidget*>()) {
      auto* header = dynamic_cast<QKLCheckListHeaderView*>(widget);
      if (header && header != picker_->allHeader() && header->isVisible() && header->index() == section) return header;
    }
    return nullptr;
  }

  // Declared first because members are initialized in order and Qt needs its application object
  // before the first widget, here `window_`. The comma expression only makes the call fit an
  // initializer.
  const bool application_ = (test::application(), true);
  std::shared_ptr<QKLPersonPickerViewModel> model_ = std::make_shared<QKLPersonPickerViewModel>();
  std::shared_ptr<QKLPersonPickerViewController> picker_;
  Window window_;
  size_t reported_ = 0;
};

TEST_F(PersonPickerScreenTest, AllIsTickedByItsCircleItsNameOrAPress) {
  QKLCheckListHeaderView* all = picker_->allHeader();
  ASSERT_TRUE(all);
  const int middle = all->height() / 2;
  // The cases run in order on one picker, and each toggles what the one before left: on, off, on
  // again. Reordering them or dropping one changes the expected states.
  struct Case {
    const char* how;
    std::function<void()> act;
    bool selected;
  };
  const std::vector<Case> cases = {
      {"a click on the circle", [&] { QTest::mouseClick(all->checkedBtn(), Qt::LeftButton, {}, QPoint(26, middle)); }, true},
      {"a click on the name", [&] { QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(120, middle)); }, false},
      {"a screen reader's press", [&] { all->checkedBtn()->click(); }, true},
  };
  for (const auto& c : cases) {
    c.act();
    test::settle();
    EXPECT_EQ(model_->isAllPersonSelectd(), c.selected) << c.how;
    EXPECT_EQ(all->isChecked(), c.selected) << c.how;
    // Groups {1, 2} and {3} have no one in common, so all selected means three distinct people.
    EXPECT_EQ(reported_, c.selected ? 3u : 0u) << c.how;
  }
}

TEST_F(PersonPickerScreenTest, AGroupsCircleTicksItAndItsNameUnfoldsIt) {
  QKLCheckListHeaderView* first = groupHeader(0);
  ASSERT_TRUE(first);
  const int middle = first->height() / 2;
  // The position is relative to the widget given, so this click lands in the header's button,
  // while the later one at 120 goes to the header itself. The two have different effects here,
  // unlike in the header for all people.
  QTest::mouseClick(first->checkedBtn(), Qt::LeftButton, {}, QPoint(26, middle));
  test::settle();
  EXPECT_TRUE(model_->isAllPersonSelectedForSection(0));
  EXPECT_FALSE(model_->isAllPersonSelectedForSection(1));
  EXPECT_EQ(reported_, 2u);
  EXPECT_EQ(picker_->tableView()->numberOfRows(0), 0) << "ticking leaves it folded";
  // Looked up again because the old pointer would dangle if the table had rebuilt its headers
  // after the tick.
  first = groupHeader(0);
  ASSERT_TRUE(first);
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(120, middle));
  test::settle();
  EXPECT_EQ(picker_->tableView()->numberOfRows(0), 2) << "unfolded";
}

// A list that cannot be fetched says so in the person's language, not the transport's.
TEST(PersonPickerFetchTest, AFailedFetchShowsTheClientsMessage) {
  // There is no fixture here to create the application object, so it has to come before the window
  // and the picker.
  test::application();
  testing::ScriptedSender server;
  // The store function returns null, so the receiver list has no saved copy to draw on and the
  // picker must ask the server.
  auto receivers = QKLReceiverListManager::create(server.sender(), [] { return std::shared_ptr<KeyValueStore>(); });
  auto picker = std::make_shared<QKLPersonPickerViewController>(receivers);
  Window window;
  window.setRootViewController(std::make_shared<NavigationController>(picker));
  window.show();
  test::settle();
  // Showing the picker is enough to send the request; it stays open until the test fails it below.
  ASSERT_EQ(server.pendingCount(), 1u);
  server.fail(Error{kURLErrorDomain, kURLErrorCannotConnectToHost, "Could not connect to the server.", {}});
  test::settle();
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText().toStdString(), "网络连接失败");
  // The overlay is reached through a static accessor, so it is hidden here to keep it from
  // outlasting this test.
  ProgressOverlay::hide();
  window.setRootViewController(nullptr);
}

}  // namespace
}  // namespace qkl
