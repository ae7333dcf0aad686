// Popovers, the single-choice list, the edit menu and the date and data sheets.

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/MenuSupportView.h"
#include "common/screens/PickerToolbar.h"
#include "common/screens/PickerView.h"
#include "common/screens/PopoverView.h"
#include "common/screens/QKLDataPickerView.h"
#include "common/screens/QKLDatePickerView.h"
#include "common/screens/QKLDatePickerViewController.h"
#include "common/screens/QKLSelectedCell.h"
#include "common/screens/QKLSelectedPopView.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Shows popovers, menus and sheets inside a 375 x 667 window and checks their geometry, their
// callbacks and how they close. Choices are mostly made by calling the entry points directly, such
// as didSelectRow, userSelectRow and tapped, while toolbar buttons and one dimmed area are
// clicked. Handlers append to lists or raise counters, so a callback that runs twice or out of
// order is noticed. The photo dialog test at the end does without the fixture and works on
// environment variables, which it puts back.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_shared<ViewController>();
    window_.setRootViewController(root_);
    window_.resize(375, 667);
    window_.show();
    window_.activateWindow();
    test::settle();
  }
  QWidget* rootView() { return root_->view(); }

  test::ApplicationScope app_;
  Window window_;
  std::shared_ptr<ViewController> root_;
};

TEST_F(SheetTest, PopoverSelectionRunsTheItemThenTheDismissHandler) {
  auto* anchor = new QWidget(rootView());
  anchor->setGeometry(10, 20, 20, 20);
  anchor->show();
  std::vector<std::string> events;
  // A plain pointer, because the popover deletes itself after it is dismissed; the test must not
  // delete it.
  auto* popover = new PopoverView();
  popover->addTitle("三年级一班", {}, [&] { events.push_back("item"); });
  popover->addTitle("三年级二班", {}, {});
  popover->showFromView(anchor, true, [&] { events.push_back("dismiss"); });
  ASSERT_NE(popover->maskView(), nullptr);
  EXPECT_EQ(popover->size(), QSize(200, 100));
  // Directly under the anchor, whose top is 20 and height 20.
  EXPECT_EQ(popover->y(), 40);
  EXPECT_FALSE(popover->tapDismisses(QPointF(popover->x() + 100, popover->y() + 50)));
  // The arrow lies within the popover's rectangle but above its list, so a plain bounds check
  // would wrongly keep it open.
  EXPECT_TRUE(popover->tapDismisses(QPointF(popover->x() + 15, popover->y() + 2)));  // the arrow
  EXPECT_TRUE(popover->tapDismisses(QPointF(300, 500)));
  // Selecting a row runs that row's handler first and the dismiss handler second; the second title
  // shows that a row may have no handler.
  popover->didSelectRow(*popover->contentView(), {0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"item", "dismiss"}));
  // No event loop runs here to carry out deferred deletions, so they are flushed by hand before
  // looking for the popover.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rootView()->findChild<PopoverView*>(), nullptr);
}

TEST_F(SheetTest, PopoverOutsideAWindowShowsNothing) {
  QWidget loose;
  // Held by the test this time: a popover that was never shown is not dismissed and so would not
  // delete itself.
  auto popover = std::make_unique<PopoverView>();
  popover->addTitle("全部", {}, {});
  popover->showFromView(&loose, false);
  EXPECT_EQ(popover->maskView(), nullptr);
}

TEST_F(SheetTest, SingleChoiceListReportsOnlyNewChoices) {
  std::vector<int64_t> chosen;
  int dismissed = 0;
  auto* list = new QKLSelectedPopView({"全部", "一班", "二班"}, [&](int64_t i) { chosen.push_back(i); },
                                      [&] { ++dismissed; });
  // Three rows of 44.
  EXPECT_EQ(list->listHeight(), 132);
  list->setSelectedIndex(1);
  list->show();
  test::settle();
  auto* checked = static_cast<QKLSelectedCell*>(list->tableView()->cellForRow({0, 1}));
  ASSERT_NE(checked, nullptr);
  EXPECT_TRUE(checked->isChecked());
  // Row 1 is already selected, so choosing it again must not report.
  list->didSelectRow(*list->tableView(), {0, 1});
  EXPECT_TRUE(chosen.empty());
  list->didSelectRow(*list->tableView(), {0, 2});
  EXPECT_EQ(chosen, std::vector<int64_t>{2});
  EXPECT_EQ(list->selectedIndex(), 2);
  // A tap on the dimmed area dismisses.
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(100, 500));
  EXPECT_EQ(dismissed, 1);
  QKLSelectedPopView eight({"1", "2", "3", "4", "5", "6", "7", "8"}, {}, {});
  // Eight rows would need 352; the list stops at 220, five rows, and the rest is left to
  // scrolling.
  EXPECT_EQ(eight.listHeight(), 220);
}

class MenuDelegate : public MenuSupportViewDelegate {
 public:
  void willShowMenu() override { events.push_back("will show"); }
  void copyPressed(QObject*) override { events.push_back("copy"); }
  std::vector<std::string> events;
};

TEST_F(SheetTest, EditMenuOffersCopyAndDelete) {
  auto* view = new MenuSupportView(rootView());
  MenuDelegate delegate;
  view->setDelegate(&delegate);
  // Returns while the menu is open instead of waiting for a choice, so its actions can be
  // triggered below.
  QMenu* menu = view->showMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "拷贝");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "删除");
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  // Deleting leaves no entry because MenuDelegate overrides nothing for it; "will show" comes
  // before any action.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"will show", "copy"}));
  menu->close();
}

TEST_F(SheetTest, DateSheetRangeDoneAndDimmedTap) {
  QKLDatePickerView sheet;
  EXPECT_EQ(sheet.height(), 160);
  EXPECT_EQ(sheet.minimumDate(), QDate(1970, 1, 1));
  EXPECT_EQ(sheet.maximumDate(), QDate::currentDate());
  sheet.setDate(QDate(1960, 5, 1));
  // A date outside the range moves to the nearest end of it, here the minimum and below the
  // maximum.
  EXPECT_EQ(sheet.date(), QDate(1970, 1, 1));
  sheet.setDate(QDate(2100, 1, 1));
  EXPECT_EQ(sheet.date(), QDate::currentDate());
  sheet.setDate(QDate(2012, 3, 15));
  // An invalid date is ignored and the earlier one stays.
  sheet.setDate(QDate());
  EXPECT_EQ(sheet.date(), QDate(2012, 3, 15));
  // Turning the month to February keeps a valid day.
  sheet.setDate(QDate(2012, 3, 31));
  // Row 1 of column 1 is February. Day 31 does not exist there, so it falls back to the last valid
  // day, the 29th in the leap year 2012.
  sheet.pickerView()->userSelectRow(1, 1);
  EXPECT_EQ(sheet.date(), QDate(2012, 2, 29));

  std::vector<QDate> done;
  sheet.showWithDone([&](QDate d) { done.push_back(d); });
  ASSERT_NE(sheet.datePickerViewController(), nullptr);
  // The sheet sits in the view of its own controller, which in turn lies on the root view.
  EXPECT_EQ(sheet.parentWidget()->parentWidget(), rootView());
  EXPECT_EQ(sheet.y() + sheet.height(), rootView()->height());
  // A tap on the sheet is the sheet's; a tap on the dimmed area closes without reporting.
  sheet.datePickerViewController()->tapped(QPointF(100, rootView()->height() - 50));
  EXPECT_TRUE(sheet.isVisible());
  sheet.datePickerViewController()->tapped(QPointF(100, 100));
  EXPECT_TRUE(done.empty());
  EXPECT_FALSE(sheet.isVisible());
  // Closing must also detach the sheet's controller, or each showing would leave another child
  // behind.
  EXPECT_TRUE(root_->childViewControllers().empty());

  sheet.showWithDone([&](QDate d) { done.push_back(d); });
  sheet.actionToolBar()->doneButton()->click();
  // One entry in all: the handler of the first showing did not run late, and the date survived
  // being closed and shown again.
  EXPECT_EQ(done, std::vector<QDate>{QDate(2012, 2, 29)});
  EXPECT_TRUE(root_->childViewControllers().empty());
}

TEST_F(SheetTest, DataSheetChosenTextAndDone) {
  QKLDataPickerView sheet(160, {{"语文", "数学", "英语"}});
  // The toolbar takes 44 of the 160.
  EXPECT_EQ(sheet.pickerView()->height(), 116);
  int done = 0;
  int cancelled = 0;
  sheet.setTouchedDoneButton([&] { ++done; });
  sheet.setTouchedCancelButton([&] { ++cancelled; });
  sheet.setSelecedContent("数学");
  EXPECT_EQ(sheet.pickerView()->selectedRow(0), 1);
  sheet.show();
  EXPECT_TRUE(sheet.isShow());
  sheet.toolbar()->doneButton()->click();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(sheet.selecedContent(), "数学");
  EXPECT_FALSE(sheet.isShow());

  QKLDataPickerView fresh;
  // With the same 44 for the toolbar, the default height comes to 200.
  EXPECT_EQ(fresh.pickerView()->height(), 156);
  fresh.setDataSource({{"上学期", "下学期"}});
  fresh.show();
  // The arguments are row, then column: row 1 of column 0 is the second text.
  fresh.pickerView()->userSelectRow(1, 0);
  EXPECT_EQ(fresh.selecedContent(), "下学期");
  fresh.toolbar()->cancelButton()->click();
  EXPECT_FALSE(fresh.isShow());

  QKLDataPickerView empty;
  int emptyDone = 0;
  empty.setTouchedDoneButton([&] { ++emptyDone; });
  empty.show();
  // With no data there is nothing to choose, yet Done still reports; the handler must be ready for
  // a missing content.
  empty.pickerDoneClicked();
  EXPECT_EQ(emptyDone, 1);
  EXPECT_FALSE(empty.selecedContent().has_value());
  // This counter belongs to the first sheet, whose cancel button was not clicked; pressing Done
  // must not count as cancelling.
  EXPECT_EQ(cancelled, 0);
}

// The photo dialog opens in the pictures folder when there is one, else in the home folder.
TEST(PhotoDialogTest, StartsInThePicturesFolderOnlyWhenItExists) {
  // Stands in for the user's home so that the result does not depend on the machine running the
  // test.
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  // The configuration folder can hold a user setting that names another pictures folder, so it is
  // redirected as well.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  EXPECT_EQ(FileDialogPhotoPicker::startFolder(), home.path());
  ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
  EXPECT_EQ(FileDialogPhotoPicker::startFolder(), home.path() + "/Pictures");
  qputenv("HOME", oldHome);
  // A null array means the variable was not set. Writing it back would leave an empty variable
  // instead of none.
  if (oldConfig.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", oldConfig);
  }
}

}  // namespace
}  // namespace qkl
