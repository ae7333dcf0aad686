// Tour entries of the screen layer itself: navigation, tabs, tables, alerts and the controls.

#include <QPointer>
#include <QTimer>
#include <string>
#include <vector>

#include "TourRegistry.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl::tour::ui_tour {
namespace {

// Builds demo screens from fixed data and registers them by name as tour scenes. An entry returns
// a root controller and, where something must happen on top of it, a callback that is handed that
// root. Two table screens, one grouped and one plain, serve every entry but the last through a
// shared helper that wraps them in a navigation controller; the last uses a screen of hand-placed
// controls. The scrolling callback casts the root and its view without a check, so it depends on
// what its own entry built.
struct DemoSection {
  std::string title;
  std::vector<std::pair<std::string, std::string>> rows;  // title, detail
};

// A table screen of fixed rows, as the settings-style lists look.
class DemoTableScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  // The table style and the cell style are separate choices: the first also decides the accessory,
  // the second also decides the row height and whether a row has a picture.
  DemoTableScreen(std::string title, TableViewStyle style, std::vector<DemoSection> sections,
                  TableViewCellStyle cellStyle)
      : style_(style), sections_(std::move(sections)), cellStyle_(cellStyle) {
    setTitle(std::move(title));
  }
  // The table holds plain pointers to this screen as data source and delegate. If it is still
  // alive here, both are cleared so that it cannot call into a destroyed object; if the window has
  // already deleted it, the QPointer reads null and nothing is touched.
  ~DemoTableScreen() override {
    if (table_) {
      table_->setDataSource(nullptr);
      table_->setDelegate(nullptr);
    }
  }

  void loadView() override {
    table_ = new TableView(style_);
    // The identifier must match the one cellForRow() dequeues, since that method uses the returned
    // cell without a null check. The lambda reads cellStyle_ through this, so it is usable only
    // while the screen lives.
    table_->registerCell("DemoCell", [this] { return new TableViewCell(cellStyle_, "DemoCell"); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    // The table itself becomes the screen's view, with no container around it. The
    // ui_table_scrolled entry relies on this when it casts view() to TableView.
    setView(table_);
  }

  int numberOfSections(TableView&) override { return static_cast<int>(sections_.size()); }
  // The section is used as an unchecked index, so it must stay below what numberOfSections()
  // returns.
  int numberOfRows(TableView&, int section) override {
    return static_cast<int>(sections_[static_cast<size_t>(section)].rows.size());
  }
  std::string titleForHeader(TableView&, int section) override { return sections_[static_cast<size_t>(section)].title; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& path) override {
    TableViewCell* cell = table.dequeueReusableCell("DemoCell");
    const auto& [title, detail] = sections_[static_cast<size_t>(path.section)].rows[static_cast<size_t>(path.row)];
    cell->textLabel()->setText(title);
    if (!detail.empty()) cell->detailTextLabel()->setText(detail);
    // The settings rows use kValue1 and stay without a picture; the contact rows use kSubtitle and
    // get the avatar.
    if (cellStyle_ != TableViewCellStyle::kValue1) cell->imageView()->setImage(Image::named("avatar_default"));
    // The accessory follows the table style, not the cell style: grouped tables get the disclosure
    // arrow on every row, including rows without a detail.
    cell->setAccessoryType(style_ == TableViewStyle::kGrouped ? TableViewCellAccessoryType::kDisclosureIndicator
                                                              : TableViewCellAccessoryType::kNone);
    return cell;
  }
  // Subtitle cells stack two lines of text and get 60; other cell styles get 44. The height does
  // not depend on the path, so all rows of one table are equally high.
  double heightForRow(TableView&, const IndexPath&) override {
    return cellStyle_ == TableViewCellStyle::kSubtitle ? 60 : 44;
  }

 private:
  TableViewStyle style_;
  std::vector<DemoSection> sections_;
  TableViewCellStyle cellStyle_;
  QPointer<TableView> table_;  // the window may take the view down first
};

// Sections with an empty title sit before and after a titled one, and rows come with and without a
// detail, so one screen covers these cases. The emoji in the last row also puts a character
// outside the basic plane through the label.
std::shared_ptr<DemoTableScreen> settingsScreen() {
  return std::make_shared<DemoTableScreen>(
      "设置", TableViewStyle::kGrouped,
      std::vector<DemoSection>{
          {"", {{"个人资料", ""}, {"修改密码", ""}, {"绑定手机号", "138****8000"}}},
          {"通用", {{"新消息通知", "已开启"}, {"清除缓存", "12.3 MB"}, {"关于我们", "v4.1.0"}}},
          {"", {{"意见反馈 😀", ""}}}},
      TableViewCellStyle::kValue1);
}

// Makes four sections of four rows each. The title is a parameter because the tab entry builds one
// such screen per tab.
std::shared_ptr<DemoTableScreen> contactsScreen(const std::string& title) {
  std::vector<DemoSection> sections;
  const char* names[] = {"王老师", "李明的家长", "张小红", "陈校长", "刘一鸣", "赵六年级班主任（很长的名字会被截断）"};
  for (const char* letter : {"C", "L", "W", "Z"}) {
    DemoSection section{letter, {}};
    // The letter's character code picks where in the six names a section starts, and the modulo
    // wraps it around. "C" is 67 and 67 % 6 = 1, so it shows names 1 to 4; "L" is 76, remainder 4,
    // so it shows 4, 5, 0, 1. Names therefore repeat between sections and do not match the section
    // letter. The row number completes the time, from 10:20 to 10:23.
    for (int i = 0; i < 4; ++i) section.rows.push_back({names[(i + letter[0]) % 6], "三年级二班 · 最近联系 10:2" + std::to_string(i)});
    sections.push_back(std::move(section));
  }
  return std::make_shared<DemoTableScreen>(title, TableViewStyle::kPlain, std::move(sections),
                                           TableViewCellStyle::kSubtitle);
}

// The controls of the layer on one screen.
class ControlsScreen : public ViewController {
 public:
  ControlsScreen() { setTitle("控件"); }
  void viewDidLoad() override {
    // The class has no loadView() of its own, so this cast needs the view made by the base class
    // to be a View. Each control below gets root as its parent and is deleted with it by Qt.
    auto* root = static_cast<View*>(view());
    root->setBackgroundColor(QColor(0xef, 0xef, 0xf4));
    auto* wrap = new Label(root);
    wrap->setText(std::string("按字折行：家校通知已发送给三年级二班全体家长，请家长及时确认并回复老师的问题。"));
    wrap->setNumberOfLines(0);
    wrap->setLineBreakMode(LineBreakMode::kCharWrap);
    wrap->setTextFont(systemFont(14));
    // Full-width controls start at 15 and are 345 wide, so they end at 360 and leave an equal
    // margin on a 375-wide screen. Positions are absolute: making one control taller means moving
    // those below it.
    wrap->setGeometry(15, 15, 345, 60);
    auto* tail = new Label(root);
    tail->setText(std::string("末尾截断：这是一段很长很长的文字，超出两行的部分会以省略号结尾，不会溢出到别的地方去。"));
    tail->setNumberOfLines(2);
    tail->setTextFont(systemFont(14));
    tail->setTextColor(QColor(0x99, 0x99, 0x99));
    tail->setGeometry(15, 80, 345, 40);
    auto* field = new TextField(root);
    field->setPlaceholder("请输入手机号");
    field->setStyleSheet("QLineEdit { background: white; padding: 0 10px; }");
    field->setGeometry(15, 130, 345, 40);
    auto* password = new TextField(root);
    password->setSecureTextEntry(true);
    // Filled in so that the field shows how it masks its content; an empty one would look like a
    // plain field.
    password->setTextString("secret12");
    password->setStyleSheet("QLineEdit { background: white; padding: 0 10px; }");
    password->setGeometry(15, 178, 345, 40);
    auto* text = new TextView(root);
    text->setPlaceholder("说点什么吧…");
    text->setTextString("今天的作业：\n1. 语文第三课生字抄写 ✍️\n2. 数学练习册第 12 页");
    text->setGeometry(15, 226, 345, 80);
    auto* primary = new Button(root);
    primary->setTitle("登录");
    primary->setTitleColor(Qt::white);
    primary->setBackgroundImage(Image::named("btn_bg").resizableImage({5, 5, 5, 5}));
    primary->setGeometry(15, 320, 345, 44);
    auto* selected = new Button(root);
    selected->setTitle("关注");
    selected->setTitle("已关注", ControlState::kSelected);
    // The button has one title for the normal state and one for the selected state, and is
    // switched to selected so that the second applies. The disabled button below works the same
    // way.
    selected->setSelected(true);
    selected->setBorder(1, QColor(0x42, 0x73, 0x9a));
    selected->setCornerRadius(15);
    selected->setGeometry(15, 376, 100, 30);
    auto* disabled = new Button(root);
    disabled->setTitle("获取验证码");
    disabled->setTitle("60秒后重发", ControlState::kDisabled);
    disabled->setEnabled(false);
    disabled->setGeometry(125, 376, 120, 30);
    auto* image = new Button(root);
    image->setImage(Image::named("icon_right"));
    // The leading space keeps the text apart from the icon.
    image->setTitle(" 更多");
    image->setGeometry(255, 376, 100, 30);
    auto* toggle = new Switch(root);
    toggle->setOn(true);
    // Only the position is set for the switches and the spinner, so they keep their own size.
    toggle->move(15, 420);
    auto* off = new Switch(root);
    off->move(80, 420);
    auto* spinner = new ActivityIndicatorView(ActivityIndicatorStyle::kGray, root);
    spinner->move(150, 425);
    spinner->startAnimating();
    auto* avatar = new ImageView(Image::named("avatar_default"), root);
    avatar->setGeometry(200, 415, 40, 40);
    auto* placeholder = new ImageView(Image::named("placeholder"), root);
    placeholder->setContentMode(ContentMode::kScaleAspectFill);
    placeholder->setGeometry(250, 415, 80, 40);
  }
};

// Makes the screen the root of a new navigation controller, which becomes the scene's root. A
// callback thus receives the navigation controller and has to ask it for the screen.
std::shared_ptr<NavigationController> inNavigation(std::shared_ptr<ViewController> screen) {
  return std::make_shared<NavigationController>(std::move(screen));
}

QKL_TOUR_ENTRY("ui_settings_table", [] { return TourScene{inNavigation(settingsScreen()), {}}; });

QKL_TOUR_ENTRY("ui_pushed_screen", [] {
  // The contact list lies below the settings table, so the pushed screen has something to go back
  // to.
  auto nav = inNavigation(contactsScreen("通讯录"));
  auto detail = settingsScreen();
  // Replaces the title the constructor has set, before the push puts the screen on top.
  detail->setTitle("个人信息");
  detail->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("编辑", nullptr));
  nav->pushViewController(detail, false);
  return TourScene{nav, {}};
});

QKL_TOUR_ENTRY("ui_tabs", [] {
  auto tabs = std::make_shared<TabBarController>();
  const char* titles[] = {"消息", "班级圈", "课程", "我"};
  const char* images[] = {"tab_message", "tab_circle", "tab_course", "tab_profile"};
  std::vector<std::shared_ptr<ViewController>> controllers;
  for (int i = 0; i < 4; ++i) {
    // Each tab has its own navigation controller. The tab item is set on that controller, not on
    // the table inside, because it is the one handed to the tab bar.
    auto nav = inNavigation(contactsScreen(titles[i]));
    nav->tabBarItem()->setTitle(titles[i]);
    nav->tabBarItem()->setImageName(images[i]);
    controllers.push_back(nav);
  }
  // Indexes 0 and 3 are valid only because the loop above has added four controllers. The two
  // calls show the two kinds of mark, a number and a bare dot.
  controllers[0]->tabBarItem()->setBadgeValue("3");
  controllers[3]->tabBarItem()->setShowsRedDot(true);
  tabs->setViewControllers(controllers);
  return TourScene{tabs, {}};
});

QKL_TOUR_ENTRY("ui_table_scrolled", [] {
  return TourScene{inNavigation(contactsScreen("通讯录")), [](ViewController& root) {
                     auto* nav = static_cast<NavigationController*>(&root);
                     auto* table = static_cast<TableView*>(nav->topViewController()->view());
                     // The sixteen rows of 60 add up to 960 even without headers, so an offset of
                     // 300 falls inside the content and leaves the top rows scrolled away.
                     table->setContentOffset(QPointF(0, 300));
                   }};
});

QKL_TOUR_ENTRY("ui_alert", [] {
  return TourScene{inNavigation(settingsScreen()), [](ViewController& root) {
                     auto alert = AlertController::alertController("提示", "请重新登录", AlertControllerStyle::kAlert);
                     alert->addAction({"确定", AlertActionStyle::kDefault, {}});
                     // Presented from the navigation controller, not from the table screen inside
                     // it. The action's handler is empty, as the scene needs no follow-up.
                     root.presentViewController(alert, false);
                   }};
});

QKL_TOUR_ENTRY("ui_alert_with_field", [] {
  return TourScene{inNavigation(settingsScreen()), [](ViewController& root) {
                     auto alert = AlertController::alertController("修改昵称", "昵称最多 10 个字", AlertControllerStyle::kAlert);
                     // The callback receives the alert's own text field, which is the place to set
                     // it up, since the alert creates it.
                     alert->addTextField([](TextField& field) { field.setPlaceholder("请输入昵称"); });
                     alert->addAction({"取消", AlertActionStyle::kCancel, {}});
                     alert->addAction({"保存", AlertActionStyle::kDefault, {}});
                     root.presentViewController(alert, false);
                   }};
});

QKL_TOUR_ENTRY("ui_action_sheet", [] {
  return TourScene{inNavigation(settingsScreen()), [](ViewController& root) {
                     // Title and message are both empty, so the sheet is shown with its actions
                     // alone, in all three action styles used here.
                     auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
                     sheet->addAction({"拍照", AlertActionStyle::kDefault, {}});
                     sheet->addAction({"从手机相册选择", AlertActionStyle::kDefault, {}});
                     sheet->addAction({"删除", AlertActionStyle::kDestructive, {}});
                     sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
                     root.presentViewController(sheet, false);
                   }};
});

QKL_TOUR_ENTRY("ui_controls", [] { return TourScene{inNavigation(std::make_shared<ControlsScreen>()), {}}; });

}  // namespace
}  // namespace qkl::tour::ui_tour
