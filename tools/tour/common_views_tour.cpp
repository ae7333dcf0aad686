// Tour entries of the shared views: a declarative profile table with the base cells, the tip
// overlays, rich text with links and dates, the bars and footer, and the progress overlay.

#include <chrono>
#include <string>
#include <QPointer>

#include "TourRegistry.h"
#include "common/LayoutViewModel.h"
#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/LayoutController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLBaseImage1Cell.h"
#include "common/screens/QKLBaseImage2Cell.h"
#include "common/screens/QKLBaseValue1Cell.h"
#include "common/screens/QKLBaseValue2Cell.h"
#include "common/screens/QKLControl.h"
#include "common/screens/QKLFileButton.h"
#include "common/screens/QKLFooterView.h"
#include "common/screens/QKLRatioView.h"
#include "common/screens/QKLSectionHeaderView.h"
#include "common/screens/UIImageSugar.h"
#include "common/screens/UIViewAddition.h"
#include "common/screens/QKLIconValue1Cell.h"
#include "common/screens/QKLTopTipsView.h"
#include "common/screens/QKLUnreadTableViewCell.h"
#include "common/screens/QKLYellowBar.h"
#include "common/screens/ViewTips.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace qkl::tour::common_views_tour {
namespace {

// The profile tab as a declarative table.
class DemoProfileViewModel : public LayoutViewModel {
 public:
  // Sections and rows appear in the order of these calls: a new section is opened first, each new
  // layout manager adds a row to it, and layoutManager() then gives the row just added for
  // configuring. The storage is handed over with setStorage once it is complete.
  void buildLayoutStorage() override {
    auto storage = std::make_shared<CellLayoutStorage>();
    storage->newSectionWithTitle(std::nullopt, 10, 0);
    // The identifier has to be one of those registered for the "Table" storyboard below, as it
    // decides which cell class is created.
    storage->newLayoutManagerWithIdentifier("QKLBaseImage2Cell");
    // The closure receives the cell by its base type and uses the cast result unchecked, so the
    // identifier above and the class named in the cast must be changed together.
    storage->layoutManager()->setConfigCell([](TableViewCell* cell, ViewController*) {
      auto* row = dynamic_cast<QKLBaseImage2Cell*>(cell);
      row->icon()->setImage(Image::named("avatar_default"));
      row->title()->setText(std::string("王芳"));
      row->role()->setText(std::string("老师"));
      row->detail()->setText(std::string("阳光实验小学 三年级二班"));
      row->rightTitle()->setText(std::string("二维码"));
    });
    storage->layoutManager()->setDidSelect([](ViewController*, const CellIndexPath&) {});

    storage->newSectionWithTitle(std::nullopt, 10, 0);
    addPlugin(*storage, "我的积分", 2, "12");
    addPlugin(*storage, "我的收藏", 1, "1");
    addPlugin(*storage, "成绩报告", 3, "新");

    storage->newSectionWithTitle(std::string("账号"), 28, 0);
    addValue(*storage, "手机号", "138****5678", false);
    addValue(*storage, "清除缓存", "12.5 MB", true);
    addValue(*storage, "设置", "", true);
    setStorage(storage);
  }

 private:
  // Adds one row with an icon and a badge to the section opened last. The badge's look follows
  // from the type and value given.
  static void addPlugin(CellLayoutStorage& storage, const std::string& title, int type, const std::string& value) {
    storage.newLayoutManagerWithIdentifier("QKLIconValue1Cell");
    // Title, type and value are captured as copies, because the parameters refer to temporaries
    // that end with the addPlugin call, while the closure is run later, when a cell is filled.
    storage.layoutManager()->setConfigCell([title, type, value](TableViewCell* cell, ViewController*) {
      auto* row = dynamic_cast<QKLIconValue1Cell*>(cell);
      row->icon()->setImage(Image::named("tab_profile"));
      row->title()->setText(title);
      // The key is built from the title, so 我的积分 gets "profile_我的积分" and each row has a count of
      // its own. The count object lives just until this statement ends.
      row->updateBadgeWithCount(*VQCount::initWithKey("profile_" + title, type, value, std::nullopt, 0));
    });
    storage.layoutManager()->setDidSelect([](ViewController*, const CellIndexPath&) {});
  }
  static void addValue(CellLayoutStorage& storage, const std::string& title, const std::string& detail, bool tappable) {
    storage.newLayoutManagerWithIdentifier("QKLBaseValue1Cell");
    storage.layoutManager()->setConfigCell([title, detail](TableViewCell* cell, ViewController*) {
      auto* row = dynamic_cast<QKLBaseValue1Cell*>(cell);
      row->title()->setText(title);
      row->detail()->setText(detail);
    });
    // A row that is not tappable gets no selection handler at all. A tappable one gets an empty
    // handler, so the two kinds differ even though neither leads anywhere here.
    if (tappable) storage.layoutManager()->setDidSelect([](ViewController*, const CellIndexPath&) {});
  }
};

// The constant exists for its initialiser, which registers the cells at program start, before a
// tour entry asks for the storyboard by name. A cell class used in buildLayoutStorage has to be
// listed here under the same identifier.
const bool kStoryboard = [] {
  LayoutController::registerStoryboard("Table", {LayoutController::cell<QKLBaseImage1Cell>("QKLBaseImage1Cell"),
                                                 LayoutController::cell<QKLBaseImage2Cell>("QKLBaseImage2Cell"),
                                                 LayoutController::cell<QKLBaseValue1Cell>("QKLBaseValue1Cell"),
                                                 LayoutController::cell<QKLBaseValue2Cell>("QKLBaseValue2Cell"),
                                                 LayoutController::cell<QKLIconValue1Cell>("QKLIconValue1Cell")});
  return true;
}();

// Every call builds a new view model and navigation controller, so the entries that show this
// table share no state. The overlay entries use it as their background.
std::shared_ptr<NavigationController> profileScreen() {
  auto nav = LayoutController::instantiateNavWithStoryboardName("Table", std::make_shared<DemoProfileViewModel>());
  // The storyboard helper returns the navigation controller, so the title is set on its first, and
  // here its root, screen.
  nav->viewControllers().front()->setTitle("我");
  return nav;
}

// An empty list with its tip, or its loading state.
class EmptyListScreen : public ViewController, public TableViewDataSource {
 public:
  // The flag chooses the title here and the kind of tip in viewDidAppear. The table itself is the
  // same in both cases.
  explicit EmptyListScreen(bool loading) : loading_(loading) { setTitle(loading ? "作业" : "通知"); }
  // The table holds this screen as a plain pointer to its data source. If the table outlives the
  // screen, that pointer has to be cleared here; if the table went first, the QPointer is already
  // null and nothing is done.
  ~EmptyListScreen() override {
    if (table_) table_->setDataSource(nullptr);
  }
  void loadView() override {
    table_ = new TableView(TableViewStyle::kPlain);
    table_->setDataSource(this);
    table_->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
    setView(table_);
  }
  // The loading state ends here, without a subtitle or button. For the empty list, showTip comes
  // first, since the two calls after it are given the table and not a tip, and add to the tip
  // already shown on it.
  void viewDidAppear(bool) override {
    if (loading_) {
      showTipLoading(table_);
      return;
    }
    showTip(table_, QStringLiteral("暂时还没有通知"), std::string("placeholder"));
    setSubTitle(table_, QStringLiteral("老师发布的通知会出现在这里"));
    setActionTitle(table_, QStringLiteral("重新加载"), [] {});
  }
  // With zero rows there is no index path to ask a cell for, so the null return below is not
  // reached.
  int numberOfRows(TableView&, int) override { return 0; }
  TableViewCell* cellForRow(TableView&, const IndexPath&) override { return nullptr; }

 private:
  bool loading_;
  QPointer<TableView> table_;  // the window may take the view down first
};

// Rich text with user, phone and web links, the avatar, the bars and the date texts.
class RichTextScreen : public ViewController {
 public:
  RichTextScreen() { setTitle("班级圈"); }
  // The views are created with root as their parent, which owns them, so no pointer is kept.
  // Frames are fixed for a width of 375 and stacked by hand: the yellow bar covers 0 to 36, the
  // tips bar 36 to 76, and the avatar starts at 92. Changing one height means moving what lies
  // below it.
  void loadView() override {
    auto* root = new View;
    root->setBackgroundColor(Qt::white);
    setView(root);

    auto* bar = new QKLYellowBar("YellowBar", root);
    bar->tipsBtn()->setTitle("您有3条新的评论，点击查看");
    bar->setGeometry(0, 0, 375, 36);
    auto* tips = new QKLTopTipsView("TopTips", root);
    tips->tips()->setText(std::string("开通作业批改服务，老师帮您检查作业"));
    tips->buttonTitleLabel()->setText(std::string("去开通"));
    tips->setGeometry(0, 36, 375, 40);

    auto* avatar = new QKLAvatar(root);
    avatar->setImage(Image::named("avatar_default"));
    avatar->setGeometry(15, 92, 44, 44);

    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(1001);
    user->setNickName(std::string("李雷"));
    user->setTag(std::string("爸爸"));
    auto name = roleTailLinkTextWithUser(user.get());
    auto* nameLabel = new QKLAttributedLabel(root);
    // The shown string and the link data passed next come from the same object, so that the links
    // match the text they belong to.
    nameLabel->setAttributedText(bodyAttributeStringWithColor(*name, std::nullopt, 16));
    nameLabel->setLinkText(*name);
    nameLabel->setGeometry(69, 92, 290, 22);

    auto body = linkTextWithString("今天的数学作业请家长签字，有问题请拨打13812345678，或者查看 https://qkl.example.cn/help 。");
    // The links are stored in body before it is turned into an attributed string and given to the
    // label, because both calls take body as it stands at that moment.
    body->setLinks(detectLinks(*body));
    auto* bodyLabel = new QKLAttributedLabel(root);
    bodyLabel->setAttributedText(bodyAttributeString(*body));
    bodyLabel->setLinkText(*body);
    // The height is measured for a width of 290, so the text has to be set first. The label starts
    // at 118 and the date label is fixed at 230, which leaves 112 for the body before the two
    // overlap.
    bodyLabel->setGeometry(69, 118, 290, bodyLabel->sizeThatFits(QSizeF(290, 400)).height());

    // One reading of the clock serves all four texts. The 30 hours always reach back past
    // midnight, by one or two days: at 10:00 they lead to 04:00 yesterday, at 05:00 to 23:00 two
    // days ago.
    const auto now = std::chrono::system_clock::now();
    auto* times = new Label(root);
    times->setTextFont(systemFont(12));
    times->setTextColor(QColor(0x99, 0x99, 0x99));
    // Zero means no limit on lines, as in UIKit. The text below needs it, since it contains a line
    // break.
    times->setNumberOfLines(0);
    times->setText(qklTimeAgo(now - std::chrono::minutes(5)) + " · " + qklTimeAgo(now - std::chrono::hours(30)) + " · " +
                   qklLongDateString(now) + "\n" + DateFormatters::shared().chineseDateWithWeedDayFormatter().stringFromDate(now));
    times->setGeometry(69, 230, 290, 40);

    auto* unread = new QKLUnreadTableViewCell("QKLUnreadTableViewCell", root);
    unread->messageLabel()->setText(std::string("您还有2条通知未确认"));
    unread->setGeometry(0, 290, 375, 40);

    auto* footer = new QKLFooterView(root);
    footer->clickBtn()->setTitle("立即开通");
    footer->tips()->setText(std::string("开通后可享受作业批改和学情分析"));
    footer->telBtn()->setTitle("客服电话：400-000-0000");
    // The height is asked of the footer class instead of being written here, so the frame follows
    // the footer's own layout.
    footer->setGeometry(0, 340, 375, static_cast<int>(QKLFooterView::heightOfViews(true)));
  }
};

// The ratio rings, an attachment, a bordered control, a section header and drawn outlines.
class SmallViewsScreen : public ViewController {
 public:
  SmallViewsScreen() { setTitle("阅读情况"); }
  // Fixed frames again for a width of 375. The two rings are 140 wide and start at 30 and 205, so
  // they end at 170 and 345 and leave 30 free on both sides.
  void loadView() override {
    auto* root = new View;
    root->setBackgroundColor(Qt::white);
    setView(root);
    auto* header = new QKLSectionHeaderView(root);
    header->title()->setText(std::string("三年级二班 · 家长确认"));
    header->setGeometry(0, 0, 375, 36);
    auto* read = new QKLRatioView(root);
    read->setGeometry(30, 50, 140, 140);
    read->subTitleLabel()->setText(std::string("已读"));
    // The ratio is a fraction of one, not a percentage: this is a little over 12 percent, and the
    // 0.75 below is three quarters.
    read->setRatio(0.12341);
    auto* confirmed = new QKLRatioView(root);
    confirmed->setGeometry(205, 50, 140, 140);
    confirmed->subTitleLabel()->setText(std::string("已确认"));
    confirmed->setArcColor(QColor(0xf5, 0xa6, 0x23));
    confirmed->setRatio(0.75);

    auto attachment = std::make_shared<QKLAttachment>();
    attachment->setName(std::string("期末复习提纲（数学）.docx"));
    auto* file = new QKLFileButton(root);
    file->setGeometry(15, 215, 345, 30);
    // The attachment is given its name before the button receives it. The callback is empty, so a
    // tap opens nothing in the tour.
    file->setWithAttachment(attachment, [](const std::string&) {});

    auto* control = new QKLControl(root);
    control->setBackgroundColor(QColor(0xf7, 0xf7, 0xf7));
    // The directions are flags joined with a bitwise or, so the control draws its top and bottom
    // lines and leaves the sides open.
    control->setBorderLineDirection(QKLControl::kTop | QKLControl::kBottom);
    control->setGeometry(15, 265, 345, 60);
    // The label is a child of the control, so its frame counts from the control's corner: x 12
    // here is x 27 on the screen. Its height of 60 equals the control's.
    auto* share = new Label(control);
    share->setText(std::string("分享链接：班级春游照片集"));
    share->setGeometry(12, 0, 320, 60);

    // The outline is drawn as an image of 160 by 44, the same size as the view's frame, so it is
    // not stretched. The two sizes should be kept equal, here and for the solid outline.
    auto* dashed = new ImageView(dashRectImageWithRect(QRectF(0, 0, 160, 44), 5, QColor::fromRgbF(0.835f, 0.835f, 0.835f)), root);
    dashed->setGeometry(15, 345, 160, 44);
    auto* solid = new ImageView(borderRectImageWithRect(QRectF(0, 0, 160, 44), 5, QColor::fromRgbF(0.1942f, 0.6682f, 0.2265f)), root);
    solid->setGeometry(200, 345, 160, 44);
    auto* round = new View(root);
    // The frame is square, so that setCircle yields a true circle, with a radius of 30.
    round->setGeometry(15, 405, 60, 60);
    round->setBackgroundColor(QColor(0xe8, 0xf5, 0xe9));
    setCircle(round, true);
    setBorderColor(round, QColor(0x39, 0xb5, 0x4a));
    auto* box = new View(root);
    box->setGeometry(100, 405, 120, 60);
    box->setCornerRadius(6);
    setBorderColor(box, QColor(0x99, 0x99, 0x99));
    setDashBorder(box, true);
  }
};

QKL_TOUR_ENTRY("common_small_views", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<SmallViewsScreen>()), {}};
});
QKL_TOUR_ENTRY("common_layout_profile", [] { return TourScene{profileScreen(), {}}; });
QKL_TOUR_ENTRY("common_tip_empty", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<EmptyListScreen>(false)), {}};
});
QKL_TOUR_ENTRY("common_tip_loading", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<EmptyListScreen>(true)), {}};
});
QKL_TOUR_ENTRY("common_rich_text_and_bars", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<RichTextScreen>()), {}};
});
QKL_TOUR_ENTRY("common_progress_overlay", [] {
  // The overlay is not part of the screen being returned, so it is raised in the scene's second
  // member, a function that is given the controller, and not while the scene is still being put
  // together.
  return TourScene{profileScreen(), [](ViewController&) { ProgressOverlay::showLoadingWithTip(QStringLiteral("正在提交...")); }};
});
QKL_TOUR_ENTRY("common_progress_tip", [] {
  return TourScene{profileScreen(), [](ViewController&) { ProgressOverlay::showTip(QStringLiteral("保存成功")); }};
});

}  // namespace
}  // namespace qkl::tour::common_views_tour
