/*
 * Builds, lays out and paints one table row, and turns a left click on it into a tap reported to
 * the table. Subviews are created on first request, and layoutSubviews() places them in the width
 * that contentRect() leaves beside the accessory, so a change of accessory lays the row out again.
 * paintEvent() stacks background, selection grey, indicator, hidden labels' texts and separator,
 * in that order. The mouse handlers share pressed_, and prepareForReuse() returns the cell to an
 * empty, unselected state between rows.
 */
#include "ui/TableViewCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

constexpr int kMargin = 15;
constexpr int kAccessoryWidth = 33;

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier, QWidget* parent)
    : View(parent), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Qt::white);
}

// The row's subscriptions end here, before the base destructors delete the child views their
// callbacks may use.
TableViewCell::~TableViewCell() { rowDisposables_.dispose(); }

View* TableViewCell::contentView() const {
  if (!contentView_) {
    auto* self = const_cast<TableViewCell*>(this);
    contentView_ = new View(self);
    // Goes beneath siblings that already exist, so labels or an image made earlier stay on top.
    contentView_->lower();
    // Set directly because creating the view requests no layout pass.
    contentView_->setGeometry(contentRect());
    contentView_->show();
  }
  return contentView_;
}

Label* TableViewCell::makeStandardLabel() {
  auto* label = new Label(this);
  // The label reports to the cell through this callback. In these two styles the detail text also
  // decides the frames (its width in kValue1, its presence in kSubtitle), so a repaint alone would
  // leave the title misplaced.
  label->setDrawnByOwner([this] {
    update();
    if (style_ == TableViewCellStyle::kValue1 || style_ == TableViewCellStyle::kSubtitle) setNeedsLayout();
  });
  return label;
}

Label* TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = makeStandardLabel();
    textLabel_->setTextFont(systemFont(style_ == TableViewCellStyle::kValue2 ? 12 : 17));
    if (style_ == TableViewCellStyle::kValue2) {
      textLabel_->setTextColor(QColor(0x42, 0x73, 0x9a));
      textLabel_->setTextAlignment(Qt::AlignRight);
    }
    setNeedsLayout();
  }
  return textLabel_;
}

Label* TableViewCell::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = makeStandardLabel();
    const bool grey = style_ == TableViewCellStyle::kValue1 || style_ == TableViewCellStyle::kSubtitle;
    detailTextLabel_->setTextFont(systemFont(style_ == TableViewCellStyle::kSubtitle ? 12 : (style_ == TableViewCellStyle::kValue2 ? 15 : 17)));
    if (grey) detailTextLabel_->setTextColor(QColor(0x8e, 0x8e, 0x93));
    if (style_ == TableViewCellStyle::kValue1) detailTextLabel_->setTextAlignment(Qt::AlignRight);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

ImageView* TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = new ImageView(this);
    // Lets clicks on the image reach the cell, which needs both the press and the release to see a
    // tap.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->show();
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  if (accessoryType_ == type) return;
  accessoryType_ = type;
  switch (type) {
    case TableViewCellAccessoryType::kNone:
      indicator_ = Image();
      break;
    case TableViewCellAccessoryType::kDisclosureIndicator:
      indicator_ = Image::named("icon_right");
      break;
    case TableViewCellAccessoryType::kCheckmark: {
      // Static, so the SVG is parsed once and shared by all cells.
      static const Image checkmark = Image::fromSvg(
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="14" height="11" viewBox="0 0 14 11"><path d="M1 5.5 L5 9.5 L13 1" fill="none" stroke="#42739a" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>)");
      indicator_ = checkmark;
      break;
    }
  }
  // indicator_ narrows contentRect(), so the frames must follow it.
  layoutSubviews();
  update();
}

void TableViewCell::setAccessoryView(QWidget* view) {
  // Setting the same view again must stop here, or the delete below would destroy the view being
  // installed.
  if (accessoryView_ == view) return;
  delete accessoryView_;
  accessoryView_ = view;
  if (view) {
    view->setParent(this);
    view->show();
  }
  layoutSubviews();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  update();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  update();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  update();
}

void TableViewCell::setSeparatorInset(EdgeInsets insets) {
  separatorInset_ = insets;
  update();
}

void TableViewCell::setSeparator(bool visible, const QColor& color) {
  if (separatorVisible_ == visible && separatorColor_ == color) return;
  separatorVisible_ = visible;
  separatorColor_ = color;
  update();
}

void TableViewCell::disposeOnReuse(Disposable disposable) { rowDisposables_.add(std::move(disposable)); }

void TableViewCell::prepareForReuse() {
  pressed_ = false;
  rowDisposables_.dispose();
  // An empty container replaces the disposed one, ready for the next row's disposeOnReuse() calls.
  rowDisposables_ = CompositeDisposable();
  if (textLabel_) {
    textLabel_->setText(QString());
    textLabel_->setFormats({});
  }
  if (detailTextLabel_) {
    detailTextLabel_->setText(QString());
    detailTextLabel_->setFormats({});
  }
  if (imageView_) imageView_->setImage(Image());
  // Written directly rather than through the virtual setters, so subclass overrides do not run
  // here.
  selected_ = false;
  highlighted_ = false;
  update();
}

TableView* TableViewCell::tableView() const {
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
    if (auto* table = qobject_cast<TableView*>(widget)) return table;
  }
  return nullptr;
}

// An accessory view takes precedence over the indicator. At width 320, a 50 wide view leaves 320 -
// 15 - 50 - 8 = 247, the indicator leaves 287, and neither leaves 320.
QRect TableViewCell::contentRect() const {
  int right = width();
  if (accessoryView_) {
    right = width() - kMargin - accessoryView_->width() - 8;
  } else if (!indicator_.isNull()) {
    right = width() - kAccessoryWidth;
  }
  return QRect(0, 0, std::max(0, right), height());
}

void TableViewCell::layoutSubviews() {
  if (accessoryView_) {
    const QSize size = accessoryView_->size();
    accessoryView_->move(width() - kMargin - size.width(), (height() - size.height()) / 2);
  }
  const QRect content = contentRect();
  if (contentView_) contentView_->setGeometry(content);
  const int w = content.width();
  const int h = height();
  int left = kMargin;
  if (imageView_ && !imageView_->image().isNull() && style_ != TableViewCellStyle::kValue2) {
    // The image is a square of at most 40: a 44 high row gives side 34 and text from 15 + 34 + 12
    // = 61.
    const int side = std::min(h - 10, 40);
    imageView_->setGeometry(kMargin, (h - side) / 2, side, side);
    left = kMargin + side + 12;
  } else if (imageView_) {
    // An image view without an image, or in kValue2, collapses so that it takes no room from the
    // text.
    imageView_->setGeometry(0, 0, 0, 0);
  }
  // With an accessory the content is already narrowed, so a gap of 4 is enough: at width 320 the
  // text ends at 283 with the indicator and at 305 without.
  const int textRight = w - (!indicator_.isNull() || accessoryView_ ? 4 : kMargin);
  const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().isEmpty();
  switch (style_) {
    case TableViewCellStyle::kDefault:
      if (textLabel_) textLabel_->setGeometry(left, 0, std::max(0, textRight - left), h);
      break;
    case TableViewCellStyle::kValue1: {
      // The detail is measured first and the title gets the rest less a gap of 8. With textRight
      // 305, left 15 and a detail 80 wide, the detail starts at 225 and the title is 202 wide.
      const int detailWidth = hasDetail ? static_cast<int>(detailTextLabel_->sizeThatFits(QSizeF(w / 2.0, h)).width()) : 0;
      if (detailTextLabel_) detailTextLabel_->setGeometry(textRight - detailWidth, 0, detailWidth, h);
      if (textLabel_) textLabel_->setGeometry(left, 0, std::max(0, textRight - detailWidth - 8 - left), h);
      break;
    }
    case TableViewCellStyle::kValue2:
      // The title column spans 15 to 82 and the detail starts at 88.
      if (textLabel_) textLabel_->setGeometry(kMargin, 0, 67, h);
      if (detailTextLabel_) detailTextLabel_->setGeometry(kMargin + 73, 0, std::max(0, textRight - kMargin - 73), h);
      break;
    case TableViewCellStyle::kSubtitle:
      // With a detail in a 44 high row, the title covers 1 to 23 and the detail 24 to 40; without
      // one, the title is centred over the full height.
      if (textLabel_) textLabel_->setGeometry(left, hasDetail ? h / 2 - 21 : 0, std::max(0, textRight - left), hasDetail ? 22 : h);
      if (detailTextLabel_) detailTextLabel_->setGeometry(left, h / 2 + 2, std::max(0, textRight - left), 16);
      break;
  }
}

void TableViewCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawBackground(painter);
  if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::kNone) {
    painter.fillRect(rect(), QColor(0xd9, 0xd9, 0xd9));
  }
  if (!indicator_.isNull() && !accessoryView_) {
    const QSizeF size = indicator_.size();
    indicator_.draw(painter, QRectF(width() - 15 - size.width(), std::round((height() - size.height()) / 2),
                                    size.width(), size.height()));
  }
  // The standard texts are drawn here rather than shown as widgets: a screenful of plain rows
  // is then a screenful of widgets, not three times as many.
  for (const Label* label : {textLabel_, detailTextLabel_}) {
    // A label shown as a widget paints itself, so drawing it here too would paint its text twice.
    if (label && label->isHidden() && !label->text().isEmpty()) label->draw(painter, label->geometry());
  }
  if (separatorVisible_) {
    // One device pixel: at a ratio of 2 it is 0.5 high, from 43.5 to 44 in a 44 high row.
    const double hairline = 1.0 / devicePixelRatioF();
    painter.fillRect(QRectF(separatorInset_.left, height() - hairline,
                            width() - separatorInset_.left - separatorInset_.right, hairline),
                     separatorColor_);
  }
}

void TableViewCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return View::mousePressEvent(event);
  pressed_ = true;
  TableView* table = tableView();
  // Only the highlight depends on allowsSelection(); pressed_ is set regardless, so the table
  // still hears of the tap.
  if (table && table->allowsSelection()) setHighlighted(true);
  event->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return View::mouseReleaseEvent(event);
  // Read before pressed_ is cleared; a release outside the row is no tap.
  const bool tapped = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  setHighlighted(false);
  if (!tapped) return;
  // Comes last, with the press state and highlight already reset, so nothing here touches the cell
  // after the table has reacted.
  if (TableView* table = tableView()) table->cellTapped(this);
}

// Qt sends press, release, double click, release, so the first click has already tapped by now.
void TableViewCell::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return View::mouseDoubleClickEvent(event);
  // Not a press: its release taps nothing.
  pressed_ = false;
  event->accept();
}

}  // namespace qkl
