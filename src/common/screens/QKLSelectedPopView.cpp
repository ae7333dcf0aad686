/*
 * Drops a single-choice list over the root view of the key window. The table waits above its
 * container's top edge, where Qt clips it, until show() moves it down. dismiss() moves it back,
 * hides the view and schedules its deletion, so the object must not be used afterwards. Picking a
 * new row reports it through the block and leaves the view open, while a tap outside the list
 * dismisses it.
 */
#include "common/screens/QKLSelectedPopView.h"

#include <QMouseEvent>
#include <QTimer>

#include "common/screens/MainScreen.h"
#include "common/screens/QKLSelectedCell.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {
namespace {
constexpr double kMenuTop = 64;
}  // namespace

QKLSelectedPopView::QKLSelectedPopView(std::vector<std::string> titles, std::function<void(int64_t)> selectedBlock,
                                       std::function<void()> willDismissBlock)
    : titles_(std::move(titles)),
      selectedBlock_(std::move(selectedBlock)),
      willDismissBlock_(std::move(willDismissBlock)) {
  const QSizeF screen = MainScreen::size();
  resize(screen.toSize());
  auto* dim = new View(this);
  dim->setGeometry(QRectF(0, kMenuTop, screen.width(), screen.height() - kMenuTop).toAlignedRect());
  dim->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.7));
  // Lets taps on the dimmed area fall through to this view, whose mouseReleaseEvent() dismisses
  // it.
  dim->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* container = new View(this);
  container->setGeometry(QRectF(0, kMenuTop, screen.width(), listHeight()).toAlignedRect());
  tableView_ = new TableView(TableViewStyle::kPlain, container);
  tableView_->setSeparatorsVisible(false);
  tableView_->setBackgroundColor(Qt::white);
  tableView_->setRowHeight(44);
  tableView_->registerCell(QKLSelectedCell::kReuseIdentifier, [] { return new QKLSelectedCell(); });
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setGeometry(QRectF(0, -listHeight(), screen.width(), listHeight()).toAlignedRect());
}

QKLSelectedPopView::~QKLSelectedPopView() {
  // The table is a child and outlives this body, so it must stop pointing at an object that is
  // going away.
  tableView_->setDataSource(nullptr);
  tableView_->setDelegate(nullptr);
}

// Three titles give 132; from five titles on the height stays at 220, which is five rows, and the
// rest scrolls.
double QKLSelectedPopView::listHeight() const { return titles_.size() < 6 ? 44.0 * static_cast<double>(titles_.size()) : 220; }

void QKLSelectedPopView::setSelectedIndex(int64_t index) {
  selectedIndex_ = index;
  tableView_->reloadData();
}

void QKLSelectedPopView::show() {
  Window* window = Window::keyWindow();
  // Without a key window and its root controller nothing is shown.
  if (!window || !window->rootViewController()) return;
  QWidget* root = window->rootViewController()->view();
  setParent(root);
  resize(root->width(), root->height());
  tableView_->setGeometry(QRectF(0, 0, width(), listHeight()).toAlignedRect());
  View::show();
  raise();
}

void QKLSelectedPopView::dismiss() {
  // willDismissBlock_ may run code that calls dismiss() again; the flag makes the block and the
  // deletion happen once.
  if (dismissing_) return;
  dismissing_ = true;
  if (willDismissBlock_) willDismissBlock_();
  tableView_->setGeometry(QRectF(0, -listHeight(), width(), listHeight()).toAlignedRect());
  hide();
  deleteLater();
}

int QKLSelectedPopView::numberOfRows(TableView&, int) { return static_cast<int>(titles_.size()); }

TableViewCell* QKLSelectedPopView::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLSelectedCell*>(table.dequeueReusableCell(QKLSelectedCell::kReuseIdentifier));
  cell->textLabel()->setText(titles_[static_cast<size_t>(indexPath.row)]);
  cell->setIsChecked(indexPath.row == selectedIndex_);
  return cell;
}

void QKLSelectedPopView::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath);
  // Tapping the row already chosen reports nothing. Otherwise the index is stored before the
  // reload, because cellForRow() takes the checked state from it.
  if (indexPath.row == selectedIndex_) return;
  selectedIndex_ = indexPath.row;
  table.reloadData();
  if (selectedBlock_) selectedBlock_(indexPath.row);
}

// Accepting the press makes Qt deliver the release here too; an ignored press would pass to the
// parent.
void QKLSelectedPopView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QKLSelectedPopView::mouseReleaseEvent(QMouseEvent* event) {
  // Only taps on the list view itself (the dimmed area and above it) reach here.
  dismiss();
}

}  // namespace qkl
