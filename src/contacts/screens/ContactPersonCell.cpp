/*
 * Draws one row of the person list by hand and turns a press and release on or near its icon into
 * a call. The setters store what the row shows and ask for a repaint only when something changed,
 * and paintEvent then picks the icon or the note from callable_. The rectangles are computed from
 * the current size on each use, so drawing and hit testing agree after a resize. A mouse tap and
 * the accessibility link both end in call().
 */
#include "contacts/screens/ContactPersonCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {
namespace {

// Clear of the section index at the right edge.
constexpr int kRightInset = 30;
constexpr int kNoteWidth = 80;
constexpr int kCallSide = 30;
constexpr int kCallReach = 10;

}  // namespace

ContactPersonCell::ContactPersonCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), callIcon_(Image::named("contact_call")) {
  name_.setFont(systemFont(15));
  name_.setColor(colorWithRGB(0x333333));
  note_.setFont(systemFont(12));
  note_.setColor(colorWithRGB(0x999999));
  note_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setCallable(false);
}

void ContactPersonCell::setName(const std::string& name) {
  if (name_.setText(QString::fromStdString(name))) update();
}

void ContactPersonCell::setCallable(bool callable, std::function<void()> call) {
  call_ = callable ? std::move(call) : std::function<void()>();
  // A press under way survives a refill that keeps the row callable and is dropped when the row
  // loses its call.
  callPressed_ = callPressed_ && callable;
  const bool noteChanged = note_.setText(callable ? QString() : QString::fromUtf8(kNoNumber));
  // The note is compared as well because callable_ already starts as false: the constructor's
  // setCallable(false) changes only the note.
  if (callable_ != callable || noteChanged) {
    callable_ = callable;
    update();
  }
}

void ContactPersonCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  callPressed_ = false;
  // callable_ and the note keep their old values here, so a reused row needs setCallable as well
  // as setName. Until then the empty call_ makes call() do nothing.
  call_ = {};
  setName({});
}

QRect ContactPersonCell::nameRect() const {
  const int right = width() - kRightInset;
  // At a width of 320 the name runs from 15 to 210, exactly where the note begins (320 - 30 - 80).
  // The clamp keeps a very narrow row from getting a negative width.
  return QRect(15, 0, std::max(0, right - 15 - kNoteWidth), height());
}

QRect ContactPersonCell::noteRect() const { return QRect(width() - kRightInset - kNoteWidth, 0, kNoteWidth, height()); }

QRect ContactPersonCell::callRect() const {
  return QRect(width() - kRightInset - kCallSide, (height() - kCallSide) / 2, kCallSide, kCallSide);
}

QRect ContactPersonCell::callHitRect() const {
  // In a row 320 wide and 50 high the icon's square starts at (260, 10), and the tap area grows to
  // 50 by 50 from (250, 0), the full height of the row.
  return callRect().adjusted(-kCallReach, -kCallReach, kCallReach, kCallReach);
}

QStringList ContactPersonCell::drawnTexts() const { return {name_.text(), note_.text()}; }

void ContactPersonCell::call() {
  if (!callable_ || !call_) return;
  // The call may reload the list and hand this row to another person.
  std::function<void()> action = call_;
  action();
}

void ContactPersonCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  if (!name_.text().isEmpty()) name_.draw(painter, nameRect());
  if (callable_) {
    const QRect place = callRect();
    const QSizeF size = callIcon_.size();
    painter.setRenderHint(QPainter::Antialiasing);
    callIcon_.draw(painter, QRectF(place.left() + (place.width() - size.width()) / 2,
                                   place.top() + (place.height() - size.height()) / 2, size.width(), size.height()));
  } else {
    note_.draw(painter, noteRect());
  }
}

void ContactPersonCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && callable_ && callHitRect().contains(event->position().toPoint())) {
    callPressed_ = true;
    // Returning without the base class keeps a press on the icon out of the ordinary row handling.
    event->accept();
    return;
  }
  TableViewCell::mousePressEvent(event);
}

void ContactPersonCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && callPressed_) {
    // Cleared before call(), whose action may refill this row. A release outside the tap area
    // cancels the call but is still consumed.
    callPressed_ = false;
    event->accept();
    if (callHitRect().contains(event->position().toPoint())) call();
    return;
  }
  TableViewCell::mouseReleaseEvent(event);
}

}  // namespace qkl
