/*
 * Turns two navigation items into a title and rows of buttons. Every setItems() call goes through
 * rebuild(), which deletes the old buttons and makes new ones, so a button pointer taken from the
 * bar lasts only until the next rebuild. layoutSubviews() then places both sides first and gives
 * the title what is left between them, and fitTitle() cuts the title to that width.
 */
#include "ui/NavigationBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

constexpr int kSideMargin = 8;
constexpr int kButtonSpacing = 6;
// Where views of the screens' own sit from the bar's edge (the platform's layout margin).
constexpr int kCustomViewMargin = 16;

// A text, image or back-arrow button of the bar, drawn in the bar's tint.
class BarButton : public QAbstractButton {
 public:
  BarButton(const BarButtonItem& item, bool isBack, const NavigationBar::Appearance& look, QWidget* parent)
      : QAbstractButton(parent),
        image_(Image::named(item.imageName)),
        isBack_(isBack),
        tint_(look.tint),
        disabled_(look.disabledButtonColor) {
    // Must come before the width is worked out, as backMarkWidth() depends on this image.
    if (isBack_ && !look.backImageName.empty()) backImage_ = Image::named(look.backImageName);
    setText(QString::fromStdString(item.title));
    setFont(systemFont(look.buttonFontSize));
    setEnabled(item.enabled);
    setCursor(Qt::PointingHandCursor);
    const int textWidth = text().isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text());
    int width = textWidth;
    // An image takes the title's place, here and in paintEvent(). Without one, a back title 32
    // wide gives 32 + 14 = 46 with the drawn arrow, while a blank one gives 14 and is widened to
    // 24.
    if (!image_.isNull()) width = static_cast<int>(image_.size().width());
    if (isBack_) width += backMarkWidth();
    resize(std::max(width, 24), NavigationBar::kBarHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = isEnabled() ? tint_ : disabled_;
    if (isDown()) color.setAlphaF(0.4);
    int x = 0;
    if (isBack_) {
      if (!backImage_.isNull()) {
        const QSizeF size = backImage_.size();
        if (isDown()) painter.setOpacity(0.4);
        backImage_.draw(painter, QRectF(0, (height() - size.height()) / 2, size.width(), size.height()));
        // Back to full opacity, since the title's colour already carries the pressed alpha: both
        // together would draw it at 0.4 * 0.4 = 0.16.
        painter.setOpacity(1);
      } else {
        QPainterPath arrow;
        const double mid = height() / 2.0;
        arrow.moveTo(10, mid - 8);
        arrow.lineTo(2, mid);
        arrow.lineTo(10, mid + 8);
        painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(arrow);
      }
      x = backMarkWidth();
    }
    if (!image_.isNull()) {
      const QSizeF size = image_.size();
      image_.draw(painter, QRectF(x, (height() - size.height()) / 2, size.width(), size.height()));
      return;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  // The room kept left of the title. The constructor and paintEvent() both use it, so the reserved
  // width and the drawn offset agree. The drawn arrow reaches x 10 plus half its pen, inside the
  // 14.
  int backMarkWidth() const { return backImage_.isNull() ? 14 : static_cast<int>(backImage_.size().width()); }

  Image image_;
  Image backImage_;
  bool isBack_;
  QColor tint_;
  QColor disabled_;
};

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : View(parent) {
  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(boldSystemFont(17));
  setTitleTextColor(look_.titleColor);
  setFixedHeight(kHeight);
}

NavigationBar::Appearance& NavigationBar::appearance() {
  // One instance for the whole process, returned by reference: writing to it affects bars made
  // later, as each bar copies it into look_.
  static Appearance look;
  return look;
}

void NavigationBar::setItems(NavigationItem* top, NavigationItem* below) {
  top_ = top;
  below_ = below;
  rebuild();
}

void NavigationBar::setBarTintColor(const QColor& color) {
  look_.barTint = color;
  update();
}

void NavigationBar::setTintColor(const QColor& color) {
  look_.tint = color;
  // Buttons copy the tint when they are made, so a repaint alone would leave them in the old
  // colour.
  rebuild();
}

void NavigationBar::setShadowColor(const QColor& color) {
  if (look_.shadowColor == color) return;
  look_.shadowColor = color;
  update();
}

void NavigationBar::setTitleTextColor(const QColor& color) {
  look_.titleColor = color;
  QPalette palette = title_->palette();
  palette.setColor(QPalette::WindowText, color);
  title_->setPalette(palette);
}

QString NavigationBar::titleText() const { return titleFull_; }

void NavigationBar::fitTitle() {
  // A title wider than its room ends with "…"; a screen reader reads it whole. Cutting it shapes
  // the text, so it is cut again only when the title or its room changed, and not while the bar
  // is hidden: a bar is made and filled before it is placed, and cut once it shows.
  if (!isVisible()) return;
  const int room = title_->width();
  // fittedRoom_ starts at -1, which no width equals, so the first call on a visible bar does the
  // cut.
  if (room == fittedRoom_ && titleFull_ == fittedTitle_) return;
  fittedRoom_ = room;
  fittedTitle_ = titleFull_;
  title_->setText(titleFull_.isEmpty() ? QString() : title_->fontMetrics().elidedText(titleFull_, Qt::ElideRight, room));
  title_->setAccessibleName(titleFull_);
}

QAbstractButton* NavigationBar::makeButton(const BarButtonItem& item, bool isBack) {
  QAbstractButton* button = nullptr;
  // The factory may return null, and then a plain button is made from the same item. Either way
  // the bar becomes the parent and rebuild() deletes the button later.
  if (!isBack && item.makeCustomView) button = item.makeCustomView(this);
  if (button) {
    button->setParent(this);
    button->setEnabled(item.enabled);
  } else {
    button = new BarButton(item, isBack, look_, this);
  }
  // Qt keeps a child added to an already visible parent hidden until it is shown.
  button->show();
  return button;
}

void NavigationBar::rebuild() {
  delete back_;
  back_ = nullptr;
  for (auto* button : leftButtons_) delete button;
  for (auto* button : rightButtons_) delete button;
  leftButtons_.clear();
  rightButtons_.clear();
  leftSpaces_.clear();
  rightSpaces_.clear();
  leftCustom_.clear();
  rightCustom_.clear();
  // The title view comes from the item, so it is detached, not deleted, and can be shown again.
  // One that has meanwhile moved to another parent is left alone.
  if (titleView_ && titleView_->parentWidget() == this) {
    titleView_->hide();
    titleView_->setParent(nullptr);
  }
  titleView_ = nullptr;
  titleFull_.clear();
  // Also the case when the item was destroyed, because top_ is a QPointer and turns null.
  if (!top_) {
    fitTitle();
    update();
    return;
  }
  titleFull_ = QString::fromStdString(top_->title());
  fitTitle();
  if (QWidget* view = top_->titleView()) {
    titleView_ = view;
    view->setParent(this);
    view->show();
    // A title view replaces the text, so titleText() is empty while one is shown.
    titleFull_.clear();
    fitTitle();
  }
  const bool hasLeft = !top_->leftBarButtonItems().empty();
  // Left items push the back button out unless the item says they supplement it; without a screen
  // below there is none in any case.
  if (below_ && !top_->hidesBackButton() && (!hasLeft || top_->leftItemsSupplementBackButton())) {
    BarButtonItem backItem;
    if (auto custom = below_->backBarButtonItem()) {
      backItem.title = custom->title;
    } else {
      backItem.title = "返回";
    }
    back_ = makeButton(backItem, true);
    // Screens may give it a blank title (an arrow alone); a screen reader still says what it does.
    const QString shown = QString::fromStdString(backItem.title).trimmed();
    back_->setAccessibleName(shown.isEmpty() ? QStringLiteral("返回") : shown);
    connect(back_, &QAbstractButton::clicked, this, [this] {
      if (backAction_) backAction_();
    });
  }
  auto connectItem = [this](QAbstractButton* button, std::shared_ptr<BarButtonItem> item) {
    // The lambda shares ownership of the item and reads its action at the click, so an action
    // changed later works without a rebuild.
    connect(button, &QAbstractButton::clicked, this, [item] {
      if (item->action) item->action();
    });
  };
  auto addSide = [&](const std::vector<std::shared_ptr<BarButtonItem>>& items, std::vector<QAbstractButton*>& buttons,
                     std::vector<double>& spaces, std::vector<bool>& custom) {
    // Adjacent fixed spaces add up and go to the next button. The items space -10, space 4, A, B
    // give the spaces {-6, 0}; a space after the last button is dropped. The three vectors must
    // stay the same length, since layoutSide() reads them by one index.
    double space = 0;
    for (const auto& item : items) {
      if (item->fixedSpaceWidth) {
        space += *item->fixedSpaceWidth;
        continue;
      }
      auto* button = makeButton(*item, false);
      connectItem(button, item);
      buttons.push_back(button);
      spaces.push_back(space);
      custom.push_back(static_cast<bool>(item->makeCustomView));
      space = 0;
    }
  };
  addSide(top_->leftBarButtonItems(), leftButtons_, leftSpaces_, leftCustom_);
  addSide(top_->rightBarButtonItems(), rightButtons_, rightSpaces_, rightCustom_);
  layoutSubviews();
  update();
}

// On the left, from 0, a 40-wide button goes to x 8 and the next position is 8 + 40 + 6 = 54. On
// the right of a 320-wide bar it starts from 312, so the button's left edge is 272 and the next
// position is 266.
int NavigationBar::layoutSide(const std::vector<QAbstractButton*>& buttons, const std::vector<double>& spaces,
                              const std::vector<bool>& custom, int y, int start, bool atBarEdge, int step) {
  int at = start;
  // Only the first button decides the margin, being the one at the edge.
  if (atBarEdge) at += step * (!custom.empty() && custom.front() ? kCustomViewMargin : kSideMargin);
  for (size_t i = 0; i < buttons.size(); ++i) {
    QAbstractButton* button = buttons[i];
    at += step * static_cast<int>(std::lround(spaces[i]));
    // A negative space moves a button to the edge, never past it.
    at = step > 0 ? std::max(at, 0) : std::min(at, width());
    // A view of the screen's own is centred on the bar's row; the bar's buttons fill it.
    button->move(step > 0 ? at : at - button->width(), y + (kBarHeight - button->height()) / 2);
    at += step * (button->width() + kButtonSpacing);
  }
  return at;
}

void NavigationBar::layoutSubviews() {
  const int y = kStatusBarHeight;
  int left = 0;
  if (back_) {
    back_->move(kSideMargin, y);
    left = kSideMargin + back_->width() + kButtonSpacing;
  }
  left = layoutSide(leftButtons_, leftSpaces_, leftCustom_, y, left, !back_, 1);
  const int right = layoutSide(rightButtons_, rightSpaces_, rightCustom_, y, width(), true, -1);
  // The title stays centred on the bar while the buttons leave room for it.
  const int inset = std::max(left, width() - right) + 4;
  const QRect titleRect(inset, y, std::max(0, width() - 2 * inset), kBarHeight);
  title_->setGeometry(titleRect);
  fitTitle();
  if (titleView_) {
    const QSize size = titleView_->size().boundedTo(titleRect.size());
    titleView_->setGeometry(QRect(QPoint(0, 0), size).translated(titleRect.center() - QRect(QPoint(0, 0), size).center()));
  }
}

void NavigationBar::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // Does the cut that fitTitle() put off while the bar was hidden.
  fitTitle();
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), look_.barTint);
  // A hairline under the bar: one physical pixel.
  const double hairline = 1.0 / devicePixelRatioF();
  painter.fillRect(QRectF(0, height() - hairline, width(), hairline), look_.shadowColor);
}

}  // namespace qkl
