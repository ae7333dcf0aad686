/*
 * Carries the view model's row data into cells and screens, and turns a right click on a row into
 * a deletion menu. The list screen binds each cell with the text and icon helpers, installs
 * RowMenuFilter on it, and hands a tapped row's destination to makeDestination, whose result it
 * pushes itself.
 */
#include "chat/screens/SessionRowSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextLayout>

#include "chat/screens/ChatScreenServices.h"
#include "common/RouteValue.h"
#include "common/screens/QKLSessionListTableViewCell.h"
#include "ui/Image.h"
#include "ui/ViewController.h"

namespace qkl {

QList<QTextLayout::FormatRange> redRanges(const QKLSessionListViewModel::Text& runs) {
  QList<QTextLayout::FormatRange> formats;
  int at = 0;
  for (const auto& run : runs) {
    // QTextLayout counts UTF-16 units, so the length is taken after conversion, not from the UTF-8
    // bytes. A plain "ab" followed by a red "消息" gives start 2 and length 2, although the red text
    // has 6 bytes.
    const int length = static_cast<int>(QString::fromStdString(run.text).size());
    if (run.red) {
      QTextLayout::FormatRange range;
      range.start = at;
      range.length = length;
      range.format.setForeground(QColor(Qt::red));
      formats.push_back(range);
    }
    at += length;
  }
  return formats;
}

// Joins the runs in the order redRanges walks them, which is what makes its positions fit this
// string.
QString plainText(const QKLSessionListViewModel::Text& runs) {
  QString text;
  for (const auto& run : runs) text += QString::fromStdString(run.text);
  return text;
}

void setIcon(QKLSessionListTableViewCell& cell, const QKLSessionListViewModel::Icon& icon) {
  if (icon.kind == QKLSessionListViewModel::Icon::kURL) {
    cell.setIconURL(icon.url, icon.imageName.empty() ? Image() : Image::named(icon.imageName));
  } else if (icon.kind == QKLSessionListViewModel::Icon::kImage) {
    cell.setIcon(Image::named(icon.imageName));
  }
}

std::shared_ptr<ViewController> makeDestination(const ChatScreenServices& services,
                                                const QKLSessionListViewModel::Destination& destination) {
  std::shared_ptr<ViewController> screen = services.instantiate(destination.className);
  if (!screen) return nullptr;
  if (destination.title) screen->setTitle(*destination.title);
  // A chat hides the bottom bar whatever the destination's own flag says.
  screen->setHidesBottomBarWhenPushed(destination.hidesBottomBarWhenPushed || destination.className == "QKLChatViewController");
  if (auto* routed = dynamic_cast<RouteTarget*>(screen.get())) {
    if (destination.subTitle) routed->setRouteValue("subTitle", RouteValue(*destination.subTitle));
    // The two values go together: without a chatter, isGroup is not set either.
    if (!destination.chatter.empty()) {
      routed->setRouteValue("chatter", RouteValue(destination.chatter));
      routed->setRouteValue("isGroup", RouteValue(destination.isGroup));
    }
  }
  return screen;
}

RowMenuFilter::RowMenuFilter(QObject* parent, std::function<void(QWidget*, const QPoint&)> menu)
    : QObject(parent), menu_(std::move(menu)) {}

bool RowMenuFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ContextMenu) return false;
  menu_(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event)->globalPos());
  // Consumes the context menu event so the cell does not handle it too; other events pass on
  // untouched.
  return true;
}

QMenu* popUpDeleteMenu(const QPoint& globalPosition, std::function<void()> chosen) {
  auto* menu = new QMenu();
  // The menu deletes itself when it closes, so a caller must not keep the returned pointer beyond
  // that. popup() returns at once, and chosen runs later, if at all.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* remove = menu->addAction(QStringLiteral("删除"));
  QObject::connect(remove, &QAction::triggered, [chosen = std::move(chosen)] {
    if (chosen) chosen();
  });
  menu->popup(globalPosition);
  return menu;
}

}  // namespace qkl
