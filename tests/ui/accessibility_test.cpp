// What a screen reader finds of the widgets that draw themselves: table rows and headers, tab
// items, an alert, and how pressing them through accessibility acts as a tap.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Accessibility.h"
#include "ui/AlertController.h"
#include "ui/Label.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace qkl {
namespace {

// Walks the accessibility tree as a screen reader would and checks the roles, names, descriptions
// and states of self-drawn widgets, then presses nodes and expects the same callbacks as a tap.
// Table rows and the alert are found through the fixture's window, while the tab bar is shown and
// queried by itself. Screens must be shown and the event loop run before the tree is searched,
// because the search skips invisible nodes and everything under them.
class AccessibilityTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the application object already exists when the
  // accessibility support is installed.
  AccessibilityTest() { installAccessibility(); }

  QStringList names(QObject* root, QAccessible::Role role) {
    QStringList result;
    for (QAccessibleInterface* node : test::findAccessible(root, role)) result << node->text(QAccessible::Name);
    return result;
  }

  test::ApplicationScope app_;
  Window window_;
};

// Rows with a title and a detail text, and one whose texts are labels of the row's own.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRows(TableView&, int) override { return 3; }
  TableViewCell* cellForRow(TableView&, const IndexPath& path) override {
    auto* cell = new TableViewCell(TableViewCellStyle::kValue1);
    // Rows 0 and 1 fill the cell's own two labels, which are read joined by a space. The last row
    // leaves those empty and adds labels to the content view; the hidden one must not turn up in
    // the row's name.
    if (path.row < 2) {
      cell->textLabel()->setText(std::string(path.row == 0 ? "昵称" : "学校"));
      cell->detailTextLabel()->setText(std::string(path.row == 0 ? "王老师" : "实验小学"));
    } else {
      new Label(std::string("自己的标签"), cell->contentView());
      auto* hidden = new Label(std::string("藏起来的"), cell->contentView());
      hidden->hide();
    }
    return cell;
  }
  std::string titleForHeader(TableView&, int) override { return "基本资料"; }
  void didSelectRow(TableView&, const IndexPath& path) override { selected.push_back(path.row); }
  std::vector<int> selected;
};

class TableScreen : public ViewController {
 public:
  // Keeps only a reference, so the rows must outlive the screen and its table.
  explicit TableScreen(Rows& rows) : rows_(rows) {}
  void loadView() override {
    auto* table = new TableView;
    table->setDataSource(&rows_);
    table->setDelegate(&rows_);
    setView(table);
  }

 private:
  Rows& rows_;
};

TEST_F(AccessibilityTest, TableRowsAreListItemsNamedByTheirTextsAndPressedAsATap) {
  Rows rows;
  window_.setRootViewController(std::make_shared<TableScreen>(rows));
  window_.show();
  test::settle();

  EXPECT_EQ(test::findAccessible(&window_, QAccessible::List).size(), 1u);
  EXPECT_EQ(names(&window_, QAccessible::Heading), QStringList{"基本资料"});
  EXPECT_EQ(names(&window_, QAccessible::ListItem), (QStringList{"昵称 王老师", "学校 实验小学", "自己的标签"}));

  auto items = test::findAccessible(&window_, QAccessible::ListItem, "学校 实验小学");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0]->state().selectable);
  test::pressAccessibly(items[0]);
  EXPECT_EQ(rows.selected, std::vector<int>{1});
  // The rows are a local of this test while the window belongs to the fixture and lives longer.
  // Taking the screen out here keeps the table from outliving its data source and delegate.
  window_.setRootViewController(nullptr);
}

TEST_F(AccessibilityTest, TabItemsArePageTabsWithTheirBadgeOrDotAndFollowChanges) {
  // Declared before the bar, which is given pointers to them, so that they are destroyed after it.
  TabBarItem messages, circle, profile;
  messages.setTitle("消息");
  messages.setBadgeValue("3");
  circle.setTitle("班级圈");
  circle.setShowsRedDot(true);
  profile.setTitle("我");
  TabBar bar;
  // The bar is in no window that would lay it out, and the childAt() check below needs tabs with a
  // real area.
  bar.resize(375, TabBar::kHeight);
  bar.setItems({&messages, &circle, &profile});
  bar.setSelectedIndex(0);
  std::vector<int> taps;
  bar.setTapAction([&](int index) { taps.push_back(index); });
  bar.show();

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_EQ(list->role(), QAccessible::PageTabList);
  ASSERT_EQ(list->childCount(), 3);
  struct Expected {
    QString name, description;
    bool selected;
  };
  // A badge is read out as its own text, a red dot as a fixed word, and an item with neither has
  // an empty description. Only index 0 was selected.
  const Expected expected[] = {{"消息", "3", true}, {"班级圈", "新", false}, {"我", "", false}};
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* tab = list->child(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), expected[i].name);
    EXPECT_EQ(tab->text(QAccessible::Description), expected[i].description);
    EXPECT_EQ(tab->state().selected, expected[i].selected);
    EXPECT_EQ(tab->parent(), list);
    EXPECT_EQ(list->indexOfChild(tab), i);
    // Each tab sits where it is drawn, so a pointer finds it there.
    EXPECT_EQ(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
  }
  test::pressAccessibly(list->child(2));
  EXPECT_EQ(taps, std::vector<int>{2});

  // The same interfaces read the items as they are now; one that is gone turns invalid.
  QAccessibleInterface* last = list->child(2);
  profile.setTitle("我的");
  circle.setShowsRedDot(false);
  EXPECT_EQ(last->text(QAccessible::Name), "我的");
  EXPECT_EQ(list->child(1)->text(QAccessible::Description), "");
  bar.setItems({&messages, &circle});
  EXPECT_EQ(list->childCount(), 2);
  EXPECT_FALSE(last->isValid());
}

TEST_F(AccessibilityTest, AnAlertIsNamedByItsTitleWithItsMessageAndButtons) {
  auto screen = std::make_shared<ViewController>();
  window_.setRootViewController(screen);
  window_.show();
  test::settle();
  auto alert = AlertController::alertController("提示", "确定要删除吗？", AlertControllerStyle::kAlert);
  bool deleted = false;
  alert->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  // The handler writes to a local by reference, which is why the test waits for it to run before
  // it returns.
  alert->addAction({"删除", AlertActionStyle::kDestructive, [&] { deleted = true; }});
  screen->presentViewController(alert, false);
  test::settle();

  auto alerts = test::findAccessible(&window_, QAccessible::AlertMessage, "提示");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(QAccessible::Description), "确定要删除吗？");
  // The message is expected twice over: as the alert's description and as a text node of its own.
  // Searching from the alert's object keeps texts elsewhere in the window out of the count.
  EXPECT_EQ(test::findAccessible(alerts[0]->object(), QAccessible::StaticText, "确定要删除吗？").size(), 1u);
  auto buttons = test::findAccessible(alerts[0]->object(), QAccessible::Button, "删除");
  ASSERT_EQ(buttons.size(), 1u);
  test::pressAccessibly(buttons[0]);
  // The handler runs once the alert has gone, after its animation.
  EXPECT_TRUE(QTest::qWaitFor([&] { return deleted; }, 3000));
  // By the time the handler has run, the alert must also have left the tree, or a reader would
  // still find it.
  EXPECT_TRUE(test::findAccessible(&window_, QAccessible::AlertMessage).empty());
  window_.setRootViewController(nullptr);
}

}  // namespace
}  // namespace qkl
