#include "ui/Accessibility.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "ui/AccessibleLinks.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {
namespace {

const char* const kRoleProperty = "qklAccessibleRole";

// A tap as a person makes it: press and release at `point` of `widget`. The release may close
// the screen that holds the widget, so nothing of it is touched after.
void tap(QWidget* widget, const QPoint& point) {
  QPointer<QWidget> target(widget);
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  const QPointF inWindow(widget->mapTo(widget->window(), point));
  QMouseEvent press(QEvent::MouseButtonPress, local, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  if (!target) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, inWindow, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// What a widget that draws several items itself (tabs, a label's links) tells about them.
class ItemOwner {
 public:
  virtual ~ItemOwner() = default;
  virtual int itemCount() const = 0;
  virtual QString itemText(int index, QAccessible::Text t) const = 0;
  // In the widget's coordinates.
  virtual QRect itemRect(int index) const = 0;
  virtual QAccessible::State itemState(int index) const = 0;
  virtual void pressItem(int index) = 0;
};

// One drawn item as a child of its widget's interface; it reads everything from the owner, so
// it stays right as the items change and turns invalid when its index is gone.
class ItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ItemInterface(QWidget* owner, int index, QAccessible::Role role) : owner_(owner), index_(index), role_(role) {}

  bool isValid() const override { return itemOwner() && index_ < itemOwner()->itemCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return isValid() ? itemOwner()->itemText(index_, t) : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = itemOwner()->itemRect(index_);
    return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return role_; }
  QAccessible::State state() const override {
    if (!isValid()) return {};
    QAccessible::State state = itemOwner()->itemState(index_);
    if (!owner_->isVisible()) state.invisible = true;
    if (!owner_->isEnabled()) state.disabled = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid() && owner_->isEnabled()) itemOwner()->pressItem(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  ItemOwner* itemOwner() const {
    return owner_ ? dynamic_cast<ItemOwner*>(QAccessible::queryAccessibleInterface(owner_.data())) : nullptr;
  }

  QPointer<QWidget> owner_;
  const int index_;
  const QAccessible::Role role_;
};

// A widget's interface whose children are its widgets and then its drawn items.
class ItemsInterface : public QAccessibleWidget, public ItemOwner {
 public:
  ItemsInterface(QWidget* widget, QAccessible::Role role, QAccessible::Role itemRole)
      : QAccessibleWidget(widget, role), itemRole_(itemRole) {}
  ~ItemsInterface() override {
    for (QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return QAccessibleWidget::childCount() + itemCount(); }
  QAccessibleInterface* child(int index) const override {
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets) return QAccessibleWidget::child(index);
    const int item = index - widgets;
    if (item >= itemCount()) return nullptr;
    while (static_cast<int>(items_.size()) <= item) {
      auto* made = new ItemInterface(widget(), static_cast<int>(items_.size()), itemRole_);
      items_.push_back(QAccessible::registerAccessibleInterface(made));
    }
    return QAccessible::accessibleInterface(items_[static_cast<size_t>(item)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i] == id) return static_cast<int>(i) < itemCount() ? QAccessibleWidget::childCount() + static_cast<int>(i) : -1;
    }
    return QAccessibleWidget::indexOfChild(child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < itemCount(); ++i) {
      const QRect local = itemRect(i);
      if (QRect(widget()->mapToGlobal(local.topLeft()), local.size()).contains(x, y)) {
        return child(QAccessibleWidget::childCount() + i);
      }
    }
    return QAccessibleWidget::childAt(x, y);
  }

 private:
  const QAccessible::Role itemRole_;
  mutable std::vector<QAccessible::Id> items_;
};

// A tab bar: a page tab per item, named by its title; the badge, or the red dot, is its
// description, so that a new message can be heard.
class TabBarInterface : public ItemsInterface {
 public:
  explicit TabBarInterface(TabBar* bar) : ItemsInterface(bar, QAccessible::PageTabList, QAccessible::PageTab) {}

  int itemCount() const override { return static_cast<int>(bar()->items().size()); }
  QString itemText(int index, QAccessible::Text t) const override {
    TabBarItem* item = bar()->items()[static_cast<size_t>(index)];
    if (!item) return {};
    if (t == QAccessible::Name) return QString::fromStdString(item->title());
    if (t == QAccessible::Description) {
      if (!item->badgeValue().empty()) return QString::fromStdString(item->badgeValue());
      if (item->showsRedDot()) return QStringLiteral("新");
    }
    return {};
  }
  QRect itemRect(int index) const override { return bar()->rectForItem(index); }
  QAccessible::State itemState(int index) const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    state.selected = index == bar()->selectedIndex();
    return state;
  }
  void pressItem(int index) override { tap(bar(), itemRect(index).center()); }

 private:
  TabBar* bar() const { return static_cast<TabBar*>(widget()); }
};

// A widget that draws links itself (AccessibleLinks): a link child for each.
class LinksInterface : public ItemsInterface {
 public:
  LinksInterface(QWidget* widget, QAccessible::Role role) : ItemsInterface(widget, role, QAccessible::Link) {}

  int itemCount() const override { return links() ? links()->accessibleLinkCount() : 0; }
  QString itemText(int index, QAccessible::Text t) const override {
    return t == QAccessible::Name ? links()->accessibleLinkText(index) : QString();
  }
  QRect itemRect(int) const override { return widget()->rect(); }
  QAccessible::State itemState(int) const override {
    QAccessible::State state;
    state.linked = true;
    state.focusable = true;
    return state;
  }
  void pressItem(int index) override { links()->activateAccessibleLink(index); }

 private:
  AccessibleLinks* links() const { return dynamic_cast<AccessibleLinks*>(widget()); }
};

// A label: static text named by what it shows; a label with links has a link child for each.
class LabelInterface : public LinksInterface {
 public:
  explicit LabelInterface(Label* label) : LinksInterface(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return static_cast<Label*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// A widget that a screen gave a role (an alert's box, an overlay): named by its accessible name,
// else by the labels inside it.
class RoleInterface : public QAccessibleWidget {
 public:
  RoleInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return accessibleTextOf(widget());
    return QAccessibleWidget::text(t);
  }
};

// A table row or a grid's item: a list item named by its accessible name, else by the texts of
// its labels and those it paints, selectable, pressed by a tap. A row that draws links itself
// (AccessibleLinks) has a link child for each.
class CellInterface : public LinksInterface {
 public:
  explicit CellInterface(QWidget* cell) : LinksInterface(cell, QAccessible::ListItem) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return accessibleTextOf(widget());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    if (auto* row = qobject_cast<TableViewCell*>(widget())) state.selected = row->isSelected();
    if (auto* item = qobject_cast<CollectionViewCell*>(widget())) state.selected = item->isSelected();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (!widget()->isEnabled()) return;
      // Straight to the list: a made-up press inside a scrolling area waits for the scroller to
      // decide whether it starts a drag, and the scroller may keep it.
      auto* row = qobject_cast<TableViewCell*>(widget());
      for (QWidget* at = widget()->parentWidget(); at; at = at->parentWidget()) {
        if (auto* table = qobject_cast<TableView*>(at); table && row) {
          table->cellTapped(row);
          return;
        }
        if (auto* collection = qobject_cast<CollectionView*>(at); collection && !row) {
          collection->cellTapped(static_cast<CollectionViewCell*>(widget()));
          return;
        }
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// A spinning indicator: busy while it turns.
class BusyInterface : public QAccessibleWidget {
 public:
  explicit BusyInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Animation) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<ActivityIndicatorView*>(widget())->isAnimating();
    return state;
  }
};

// Qt asks for every object it is told of, the web engine's own widgets among them. Those come
// without run-time type information, which the sanitizer's type check of a member call cannot
// read (it reports a bad object where there is none): the factory tells a widget by Qt's own flag
// and is left out of that check.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface* factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  const QVariant role = widget->property(kRoleProperty);
  if (role.isValid()) return new RoleInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
  if (qobject_cast<TableViewCell*>(widget) || qobject_cast<CollectionViewCell*>(widget)) return new CellInterface(widget);
  if (auto* bar = qobject_cast<TabBar*>(widget)) return new TabBarInterface(bar);
  if (auto* label = qobject_cast<Label*>(widget)) return new LabelInterface(label);
  if (qobject_cast<TableView*>(widget) || qobject_cast<CollectionView*>(widget)) {
    return new QAccessibleWidget(widget, QAccessible::List);
  }
  if (qobject_cast<TableViewHeaderFooterView*>(widget)) return new RoleInterface(widget, QAccessible::Heading);
  if (qobject_cast<ImageView*>(widget)) return new QAccessibleWidget(widget, QAccessible::Graphic);
  if (qobject_cast<ActivityIndicatorView*>(widget)) return new BusyInterface(widget);
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
}

void setAccessibleRole(QWidget* view, QAccessible::Role role) {
  view->setProperty(kRoleProperty, static_cast<int>(role));
}

void announceAccessibly(QWidget* view) {
  if (!QAccessible::isActive() || !view) return;
  QAccessibleEvent named(view, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleEvent alert(view, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

QString accessibleTextOf(const QWidget* view) {
  QStringList texts;
  for (const Label* label : view->findChildren<Label*>()) {
    if (label->text().isEmpty()) continue;
    if (!label->isDrawnByOwner() && !label->isVisibleTo(view)) continue;
    texts.push_back(label->text());
  }
  if (const auto* cell = qobject_cast<const TableViewCell*>(view)) {
    for (const QString& text : cell->drawnTexts()) {
      if (!text.isEmpty()) texts.push_back(text);
    }
  }
  return texts.join(QLatin1Char(' '));
}

}  // namespace qkl
