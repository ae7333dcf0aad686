#ifndef QKL_CHAT_SCREENS_SESSIONROWSUPPORT_H_
#define QKL_CHAT_SCREENS_SESSIONROWSUPPORT_H_

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTextLayout>

#include "chat/QKLSessionListViewModel.h"

class QMenu;

namespace qkl {

struct ChatScreenServices;
class QKLSessionListTableViewCell;
class ViewController;

// What the messages tab and the conversation list do alike with a row: its texts with their red
// marks, its icon, the screen a tap opens, and the context menu that stands for a phone's swipe.

// The red ranges of `runs` joined as plainText() joins them.
QList<QTextLayout::FormatRange> redRanges(const QKLSessionListViewModel::Text& runs);
QString plainText(const QKLSessionListViewModel::Text& runs);
void setIcon(QKLSessionListTableViewCell& cell, const QKLSessionListViewModel::Icon& icon);
// The screen of `destination`, made from the registry with its title and route values set;
// nullptr without a registry.
std::shared_ptr<ViewController> makeDestination(const ChatScreenServices& services,
                                                const QKLSessionListViewModel::Destination& destination);

// Pops up the deletion menu of a one-to-one conversation at `globalPosition`; "删除" runs
// `chosen`, which finds the conversation's row as it is then: a message that arrived while the menu
// was open may have moved every row. The menu deletes itself when closed.
QMenu* popUpDeleteMenu(const QPoint& globalPosition, std::function<void()> chosen);

// Hands a widget's context-menu click to `menu` (the widget, the global position).
class RowMenuFilter : public QObject {
 public:
  RowMenuFilter(QObject* parent, std::function<void(QWidget*, const QPoint&)> menu);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(QWidget*, const QPoint&)> menu_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_SESSIONROWSUPPORT_H_
