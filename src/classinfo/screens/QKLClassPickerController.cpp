#include "classinfo/screens/QKLClassPickerController.h"

#include <QMouseEvent>

#include "classinfo/screens/QKLCheckListTableViewCell.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/MainQueue.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {
namespace {

// The "all" area: a tap anywhere in it.
class AllArea : public View {
 public:
  explicit AllArea(std::function<void()> tapped) : tapped_(std::move(tapped)) {
    setAccessibleName("全部");
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && tapped_) tapped_();
  }

 private:
  std::function<void()> tapped_;
};

}  // namespace

void QKLClassPickerController::loadView() {
  root_ = new View();
  root_->setBackgroundColor(colorWithRGB(0xF0F0F0));
  allView_ = new AllArea([this] { tapClick(); });
  allView_->setParent(root_);
  allView_->setBackgroundColor(Qt::white);
  icon_ = new ImageView(Image::named("choose"), allView_);
  auto* all = new Label("全部", allView_);
  all->setTextFont(systemFont(14));
  table_ = new TableView(TableViewStyle::kGrouped, root_);
  table_->registerCell(QKLCheckListTableViewCell::kIdentifier, [] { return new QKLCheckListTableViewCell; });
  table_->setRowHeight(44);
  root_->setLayoutBlock([this, all](View& view) {
    allView_->setGeometry(0, 10, view.width(), 44);
    icon_->setGeometry(15, 11, 22, 22);
    all->setGeometry(47, 0, std::max(0, view.width() - 62), 44);
    table_->setGeometry(0, 64, view.width(), std::max(0, view.height() - 64));
  });
  setView(root_);
}

void QKLClassPickerController::viewDidLoad() {
  if (title().empty()) setTitle("选择班级");
  viewModel_ = std::make_shared<QKLClassPickerViewModel>(classes_);
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("确定", [this] { confirm(); }));
  table_->setDataSource(this);
  table_->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this, alive](const bool&) {
    subscriptions_ += viewModel_->fetchClassList().subscribe([](const bool&) {}, [](const Error&) {}, [this, alive] {
      // The list may come from the store within the subscription: the table follows a turn later.
      MainQueue::current()->post([this, alive] {
        if (alive.expired() || !table_) return;
        viewModel_->selectClasses(alreadySelectedClasses_);
        table_->reloadData();
      });
    });
  });
  subscriptions_ += viewModel_->classSelectedChangeChannel().followingTerminal().signal().subscribeNext(
      [this](const std::optional<bool>& all) {
        if (all) setIsChecked(*all);
      });
}

void QKLClassPickerController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLClassPickerController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void QKLClassPickerController::setIsChecked(bool checked) {
  if (icon_) icon_->setImage(Image::named(checked ? "choosed" : "choose"));
  if (allView_) allView_->setAccessibleDescription(checked ? "已选" : "未选");
}

void QKLClassPickerController::tapClick() {
  viewModel_->tapAll();
  if (table_) table_->reloadData();
}

void QKLClassPickerController::confirm() {
  if (selectedClassInfoDidChanged_) selectedClassInfoDidChanged_(viewModel_->getSelectedClasses());
  if (navigationController()) navigationController()->popViewController(true);
}

int QKLClassPickerController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->classCount()); }

TableViewCell* QKLClassPickerController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLCheckListTableViewCell*>(table.dequeueReusableCell(QKLCheckListTableViewCell::kIdentifier));
  cell->setIsChecked(viewModel_->selectWithIndexPath(indexPath.row));
  cell->checkName()->setText(viewModel_->classNameWithIndexPath(indexPath.row).value_or(""));
  cell->checkName()->setTextFont(systemFont(14));
  return cell;
}

void QKLClassPickerController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  viewModel_->updateCheckedStatusIndexPath(indexPath.row);
  table.reloadRows({indexPath}, TableViewRowAnimation::kNone);
}

}  // namespace qkl
