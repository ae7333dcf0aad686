/*
 * Shows a table of two sections, fed by a view model, with an optional chart as the table's
 * header. viewDidLoad() calls setTitleView(), which picks a class and starts the first fetch, so
 * the model has to be set before the view loads. Later switches come from the popover in
 * openClassMenu() and take the same path, reloadDataWithClassId(). When a fetch completes, that
 * method swaps the table header as the model asks and reloads the rows, which read straight from
 * the model.
 */
#include "common/screens/QKLReadStatusController.h"

#include "common/screens/PopoverView.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLRatioView.h"
#include "common/screens/QKLReadStatusCell.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr const char* kSectionHeader = "QKLReadStatusSectionHeader";

// "3/10已查看" above a section: a grey line 10 points in.
class SectionHeader : public TableViewHeaderFooterView {
 public:
  SectionHeader() : TableViewHeaderFooterView(kSectionHeader), label(new Label(this)) {
    setBackgroundColor(Qt::transparent);
    label->setTextFont(systemFont(12));
    label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextColor(QColor::fromRgbF(0.6, 0.6, 0.6));
  }
  Label* label;

 protected:
  // Leaves 10 points free on the left and 5 on the right.
  void layoutSubviews() override { label->setGeometry(10, 0, std::max(0, width() - 15), height()); }
};

QWidget* hiddenHeader() {
  auto* view = new View();
  view->resize(0, 0);  // the 0.1-point header of no height
  return view;
}

}  // namespace

std::shared_ptr<QKLReadStatusController> QKLReadStatusController::instantiate() {
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<QKLReadStatusController>(new QKLReadStatusController());
}

std::shared_ptr<QKLReadStatusController> QKLReadStatusController::instantiateWithViewModel(
    std::shared_ptr<QKLReadStatusModelProtocol> viewModel) {
  auto screen = instantiate();
  screen->viewModel_ = std::move(viewModel);
  return screen;
}

QKLReadStatusController::QKLReadStatusController() = default;
QKLReadStatusController::~QKLReadStatusController() = default;

void QKLReadStatusController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_->registerCell(QKLReadStatusCell::kIdentifier, [] { return new QKLReadStatusCell(); });
  table_->registerHeaderFooter(kSectionHeader, [] { return new SectionHeader(); });

  // Parented to the table from the start, so it has an owner while it is not the table header.
  headerView_ = new View(table_);
  headerView_->setBackgroundColor(Qt::white);
  ratioView_ = new QKLRatioView(headerView_);
  ratioLabel_ = new Label(headerView_);
  ratioLabel_->setTextFont(systemFont(14));
  ratioLabel_->setTextColor(colorWithRGB(0x666666));
  ratioLabel_->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  ratioLabel_->setNumberOfLines(2);
  // The ring ends at 170 and the sentence runs from 180 to 230, which leaves 20 of the 250-point
  // header below.
  headerView_->setLayoutBlock([this](View& header) {
    const int ring = 150;
    ratioView_->setGeometry((header.width() - ring) / 2, 20, ring, ring);
    ratioLabel_->setGeometry(15, 20 + ring + 10, std::max(0, header.width() - 30), 50);
  });
  headerView_->hide();
  setView(table_);
}

void QKLReadStatusController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  useHiddenHeader();
  setTitleView();
}

void QKLReadStatusController::useHiddenHeader() {
  if (!table_) return;
  if (headerView_ && table_->tableHeaderView() == headerView_) {
    headerView_->setParent(table_);  // taken back before the table lets the header go
    headerView_->hide();
  }
  // A new empty view each time, since the table deletes the header it drops.
  table_->setTableHeaderView(hiddenHeader());
}

// Two or more classes get a tappable title that opens the menu, a single class gets a plain title,
// and no classes means loading class id 0. A null entry falls back to id 0 as well.
void QKLReadStatusController::setTitleView() {
  auto classes = viewModel_ ? viewModel_->getClassList() : nullptr;
  const size_t count = classes ? classes->size() : 0;
  if (count >= 2) {
    titleView_ = QKLNavigationTitleView::instantiateWithTitle("", [this](bool up) {
      if (up) openClassMenu();
    });
    const auto& first = (*classes)[0];
    titleView_->titleLabel()->setText(first && first->className_() ? *first->className_() : std::string());
    navigationItem()->setTitleView(titleView_);
    reloadDataWithClassId(first ? first->classId() : 0);
  } else if (count == 1) {
    const auto& only = (*classes)[0];
    if (only && only->className_()) setTitle(*only->className_());
    reloadDataWithClassId(only ? only->classId() : 0);
  } else {
    reloadDataWithClassId(0);
  }
}

void QKLReadStatusController::openClassMenu() {
  auto classes = viewModel_ ? viewModel_->getClassList() : nullptr;
  if (!classes || !titleView_) return;
  auto* popover = new PopoverView();
  for (const auto& info : *classes) {
    if (!info) continue;
    const std::string name = info->className_().value_or("");
    const int64_t classId = info->classId();
    // Name and id are copied into the action, as the loop variables are gone by the time a row is
    // tapped.
    popover->addTitle(name, Image(), [this, name, classId] {
      if (titleView_) titleView_->titleLabel()->setText(name);
      reloadDataWithClassId(classId);
    });
  }
  // Held weakly, in case the title view is destroyed before the popover closes.
  QPointer<QKLNavigationTitleView> title = titleView_;
  popover->showFromView(titleView_.data(), true, [title] {
    if (title) title->setArrowDown();
  });
}

void QKLReadStatusController::reloadDataWithClassId(int64_t classId) {
  // Checked before the loading overlay goes up: without a model no fetch would follow to take it
  // down.
  if (!viewModel_) return;
  ProgressOverlay::showLoading();
  fetching_ += viewModel_->fetchReadStatusListWithClassId(classId).subscribe(
      [](const bool&) {},
      [](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); },
      [this] {
        ProgressOverlay::hide();
        // table_ is a QPointer and reads null once the table has been destroyed.
        if (!table_) return;
        // There are three answers: true puts the chart header up, false takes it down, and no
        // value leaves the current header as it is.
        if (const auto show = viewModel_->showRatioView()) {
          if (*show) {
            headerView_->resize(table_->width(), static_cast<int>(kRatioHeaderHeight));
            headerView_->show();
            // Skipped when the chart is already in place, so the table is not asked to replace a
            // header with itself.
            if (table_->tableHeaderView() != headerView_) table_->setTableHeaderView(headerView_);
            updateRatioView();
          } else {
            useHiddenHeader();
          }
        }
        table_->reloadData();
      });
}

void QKLReadStatusController::updateRatioView() {
  if (!viewModel_ || !headerView_) return;
  // A missing ratio or sentence keeps what was shown before.
  if (const auto ratio = viewModel_->readRatio()) ratioView_->setRatio(*ratio);
  ratioView_->subTitleLabel()->setText(QStringLiteral("已查看"));
  if (const auto tip = viewModel_->alreadyReadTip()) ratioLabel_->setText(*tip);
  headerView_->update();
}

int QKLReadStatusController::numberOfSections(TableView&) { return 2; }

int QKLReadStatusController::numberOfRows(TableView&, int section) {
  if (!viewModel_) return 0;
  if (section == 0) return static_cast<int>(viewModel_->alreadyReadStatusCount());
  if (section == 1) return static_cast<int>(viewModel_->unreadStatusCount());
  return 0;
}

TableViewCell* QKLReadStatusController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLReadStatusCell*>(table.dequeueReusableCell(QKLReadStatusCell::kIdentifier));
  const bool read = indexPath.section == 0;
  const int64_t row = indexPath.row;
  // The model is used unchecked here: without one, numberOfRows() reports 0 for both sections.
  const auto name = read ? viewModel_->alreadyReadNameWithIndex(row) : viewModel_->unreadNameWithIndex(row);
  const auto tag = read ? viewModel_->alreadyReadTagWithIndex(row) : viewModel_->unreadTagWithIndex(row);
  cell->nameLabel()->setText(name.value_or(""));
  cell->statusLabel()->setText(tag.value_or(""));
  // Joins name and status into one phrase; without a tag there is no trailing space.
  cell->setAccessibleName(QString::fromStdString(name.value_or("") + (tag ? " " + *tag : std::string())));
  return cell;
}

double QKLReadStatusController::heightForRow(TableView& table, const IndexPath& indexPath) {
  return numberOfRows(table, indexPath.section) > 0 ? 44 : 0;
}

double QKLReadStatusController::heightForHeader(TableView& table, int section) {
  // An empty section shrinks to 0.1 and gets no header view from viewForHeader().
  return numberOfRows(table, section) > 0 ? 30 : 0.1;
}

double QKLReadStatusController::heightForFooter(TableView&, int) { return 0.1; }

TableViewHeaderFooterView* QKLReadStatusController::viewForHeader(TableView& table, int section) {
  // Also covers a missing model, whose row count is 0, before the model is used below.
  if (numberOfRows(table, section) == 0) return nullptr;
  auto* header = static_cast<SectionHeader*>(table.dequeueReusableHeaderFooterView(kSectionHeader));
  const int64_t total = viewModel_->totalStatusCount();
  // With 3 read and 7 unread out of 10, the two headers are 3/10已查看 and 7/10未查看.
  header->label->setText(section == 0 ? QStringLiteral("%1/%2已查看").arg(viewModel_->alreadyReadStatusCount()).arg(total)
                                      : QStringLiteral("%1/%2未查看").arg(viewModel_->unreadStatusCount()).arg(total));
  return header;
}

}  // namespace qkl
