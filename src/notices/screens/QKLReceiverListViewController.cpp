/*
 * Lets the user pick notice receivers on a staff page and a class page and reports both choices
 * through one block. The factory builds the pages first, because the segment base takes their
 * screens in its constructor. Loading the view starts the fetch; its completion hands the groups
 * to the pages, restores the earlier choice and unlocks the done button. The pages then report
 * their counts to the strip along the bottom, and finish() reads the choices from the pages
 * themselves, not from those counts.
 */
#include "notices/screens/QKLReceiverListViewController.h"

#include "common/screens/BarTextButton.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QNSegmentBarItem.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Height of the count strip that lies over the bottom edge of the view.
constexpr int kCountBarHeight = 44;

// Returns two pages or none: a missing factory or a page without a screen gives an empty vector,
// and the size checks elsewhere rely on that. The order matters, since index 0 is used as staff
// and index 1 as classes.
std::vector<NoticeScreenServices::PersonPage> makePages(const NoticeScreenServices& services) {
  std::vector<NoticeScreenServices::PersonPage> pages;
  if (!services.makePersonPage) return pages;
  for (const char* title : {"选择教职工", "选择班级"}) {
    NoticeScreenServices::PersonPage page = services.makePersonPage();
    if (!page.screen) return {};
    page.screen->setTitle(title);
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<std::shared_ptr<ViewController>> screensOf(const std::vector<NoticeScreenServices::PersonPage>& pages) {
  std::vector<std::shared_ptr<ViewController>> screens;
  for (const auto& page : pages) screens.push_back(page.screen);
  return screens;
}

}  // namespace

std::shared_ptr<QKLReceiverListViewController> QKLReceiverListViewController::instantiate(const NoticeScreenServices& services) {
  return std::shared_ptr<QKLReceiverListViewController>(new QKLReceiverListViewController(services, makePages(services)));
}

// The base is built before pages_, so screensOf() reads the pages while they are still intact and
// only then are they moved into the member.
QKLReceiverListViewController::QKLReceiverListViewController(const NoticeScreenServices& services,
                                                             std::vector<NoticeScreenServices::PersonPage> pages)
    : QNSegmentController(screensOf(pages)), pages_(std::move(pages)) {
  viewModel_ = std::make_shared<QKLReceiverListViewModel>(services.models.receiverList);
  setHidesBottomBarWhenPushed(true);
  setTitle("选择收件人");
}

// May come before or after the lists have loaded. The members are kept because the fetch's
// completion runs setViewControllers() again and has to mark them on the fresh groups.
void QKLReceiverListViewController::setAlreadySelectedMembers(Members members) {
  alreadySelectedMembers_ = std::move(members);
  setViewControllers();
}

void QKLReceiverListViewController::setViewControllers() {
  if (pages_.size() < 2) return;
  NoticeScreenServices::PersonPage& staff = pages_[0];
  NoticeScreenServices::PersonPage& classes = pages_[1];
  if (staff.setGroupList) staff.setGroupList(viewModel_->organizations());
  if (classes.setGroupList) classes.setGroupList(viewModel_->classes());
  Members staffPart;
  Members classPart;
  // Groups go to the class page and other members to the staff page; null entries are dropped. Two
  // people and one group give staffPart 2 entries and classPart 1.
  for (const auto& member : alreadySelectedMembers_) {
    if (!member) continue;
    (member->isGroup() ? classPart : staffPart).push_back(member);
  }
  // The pages hold these callbacks and their screens are shared, so a callback can outlive this
  // controller. The expired token stops it before it touches a member.
  std::weak_ptr<bool> alive = alive_;
  if (staff.setSelectionChanged) {
    staff.setSelectionChanged([this, alive](size_t count) {
      if (alive.expired()) return;
      selectedStaffCount_ = static_cast<int64_t>(count);
      updateSelectedCountlabel();
    });
  }
  if (classes.setSelectionChanged) {
    classes.setSelectionChanged([this, alive](size_t count) {
      if (alive.expired()) return;
      selectedClassesCount_ = static_cast<int64_t>(count);
      updateSelectedCountlabel();
    });
  }
  // Selecting comes last: the groups must be in place to be marked, and the callbacks must be set
  // so that a count reported during the selection reaches the strip.
  if (staff.selectPersons) staff.selectPersons(staffPart);
  if (classes.selectPersons) classes.selectPersons(classPart);
}

void QKLReceiverListViewController::updateSelectedCountlabel() {
  if (!selectedCountlabel_) return;
  // With 3 staff and 2 classes this reads "已选择教职工3人，班级2个".
  selectedCountlabel_->setText(QStringLiteral("已选择教职工%1人，班级%2个").arg(selectedStaffCount_).arg(selectedClassesCount_));
}

void QKLReceiverListViewController::loadView() {
  QNSegmentController::loadView();
  setIndicator(colorWithRGB(0x19A152), 1.5, 68);
  setSeparatorColor(colorWithRGB(0xEEEEEE));
  selectedCountlabel_ = new Label(view());
  selectedCountlabel_->setTextFont(systemFont(14));
  selectedCountlabel_->setTextAlignment(Qt::AlignCenter);
  selectedCountlabel_->setTextColor(QColor::fromRgbF(0.3529, 0.3608, 0.3608));
  // The label lies over the pages, so it needs an opaque background; Qt fills it from the
  // palette's Window colour, set to white below.
  selectedCountlabel_->setAutoFillBackground(true);
  QPalette palette = selectedCountlabel_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  selectedCountlabel_->setPalette(palette);
}

void QKLReceiverListViewController::viewDidLoad() {
  QNSegmentController::viewDidLoad();
  doneItems_ = barTextButtonItems("完成", 16, [this] { finish(); });
  doneButton_ = doneItems_.back();
  // Until both lists are there, "完成" would hand back an empty choice read as everyone.
  setDoneEnabled(false);
  updateSelectedCountlabel();
  colourTitles();
  std::weak_ptr<bool> alive = alive_;
  // The values carry nothing used here; completion is what counts. After an error the done button
  // stays disabled, as only the completion handler enables it.
  subscriptions_ += viewModel_->fetchReceiverList().subscribe(
      [](const bool&) {},
      [](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); },
      [this, alive] {
        if (alive.expired()) return;
        setViewControllers();
        setDoneEnabled(pages_.size() >= 2);
      });
}

// The enabled flag is a plain field of the item, so the items are handed to the navigation item
// again after each change. The first call, from viewDidLoad(), is also what puts the button in the
// bar.
void QKLReceiverListViewController::setDoneEnabled(bool enabled) {
  doneButton_->enabled = enabled;
  navigationItem()->setRightBarButtonItems(doneItems_);
}

void QKLReceiverListViewController::viewDidLayoutSubviews() {
  QNSegmentController::viewDidLayoutSubviews();
  colourTitles();
  if (selectedCountlabel_ && view()) {
    // In a view 600 high the strip starts at 556 and ends at the bottom edge. Raising it keeps it
    // above the pages it overlaps.
    selectedCountlabel_->setGeometry(0, view()->height() - kCountBarHeight, view()->width(), kCountBarHeight);
    selectedCountlabel_->raise();
  }
}

// The title comes from the page's screen, where makePages() set it before the base received the
// screens.
CollectionViewCell* QKLReceiverListViewController::makeBarItem(int index) {
  auto* item = new QNSegmentBarItem();
  item->setBackgroundColor(Qt::white);
  item->titleLabel()->setText(viewControllers()[static_cast<size_t>(index)]->title());
  item->redDot()->hide();
  return item;
}

void QKLReceiverListViewController::colourTitles() {
  for (int i = 0; i < static_cast<int>(viewControllers().size()); ++i) {
    // A bar item that is absent or of another type gives null here and is skipped.
    if (auto* item = dynamic_cast<QNSegmentBarItem*>(barItem(i))) {
      item->titleLabel()->setTextColor(colorWithRGB(i == selectedIndex() ? 0x39B54A : 0x333333));
    }
  }
}

// Public, so it repeats the conditions of the button: without loaded lists or both pages it does
// nothing and the chooser stays open. With them it closes even if no block was set. The block runs
// before the pop, while the pages still hold their selection.
void QKLReceiverListViewController::finish() {
  if (!viewModel_->loaded() || pages_.size() < 2) return;
  if (finishedSelectedReceivers_) {
    const NoticeScreenServices::PersonPage& staff = pages_[0];
    const NoticeScreenServices::PersonPage& classes = pages_[1];
    const Members staffChosen = staff.getSelectedPerson ? staff.getSelectedPerson() : Members{};
    const Members classesChosen = classes.getSelectedPerson ? classes.getSelectedPerson() : Members{};
    // A page without members is never "all chosen".
    const auto whole = [](const NoticeScreenServices::PersonPage& page, const std::shared_ptr<QKLReceiverListViewModel::Groups>& groups) {
      bool anyone = false;
      // A null group list counts as empty. Groups of 0 and 3 members set anyone, and the page then
      // decides; if both have 0 members the result is false whatever the page answers.
      for (const auto& group : groups ? *groups : QKLReceiverListViewModel::Groups{}) {
        if (group && group->memberList() && !group->memberList()->empty()) anyone = true;
      }
      return anyone && page.isAllPersonSelectd && page.isAllPersonSelectd();
    };
    finishedSelectedReceivers_(staffChosen, classesChosen, whole(staff, viewModel_->organizations()),
                               whole(classes, viewModel_->classes()));
  }
  if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace qkl
