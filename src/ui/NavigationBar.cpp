#include "ui/NavigationBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

constexpr int kSideMargin = 8;
constexpr int kButtonSpacing = 6;

// A text, image or back-arrow button of the bar, drawn in the bar's tint.
class BarButton : public QAbstractButton {
 public:
  BarButton(const BarButtonItem& item, bool isBack, QColor tint, QWidget* parent)
      : QAbstractButton(parent), image_(Image::named(item.imageName)), isBack_(isBack), tint_(tint) {
    setText(QString::fromStdString(item.title));
    setFont(systemFont(16));
    setEnabled(item.enabled);
    setCursor(Qt::PointingHandCursor);
    const int textWidth = text().isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text());
    int width = textWidth;
    if (!image_.isNull()) width = static_cast<int>(image_.size().width());
    if (isBack_) width += 14;
    resize(std::max(width, 24), NavigationBar::kBarHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = isEnabled() ? tint_ : QColor(0xbb, 0xbb, 0xbb);
    if (isDown()) color.setAlphaF(0.4);
    int x = 0;
    if (isBack_) {
      QPainterPath arrow;
      const double mid = height() / 2.0;
      arrow.moveTo(10, mid - 8);
      arrow.lineTo(2, mid);
      arrow.lineTo(10, mid + 8);
      painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPath(arrow);
      x = 14;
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
  Image image_;
  bool isBack_;
  QColor tint_;
};

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : View(parent) {
  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(boldSystemFont(17));
  setTitleTextColor(titleColor_);
  setFixedHeight(kHeight);
}

void NavigationBar::setItems(NavigationItem* top, NavigationItem* below) {
  top_ = top;
  below_ = below;
  rebuild();
}

void NavigationBar::setBarTintColor(const QColor& color) {
  barTint_ = color;
  update();
}

void NavigationBar::setTintColor(const QColor& color) {
  tint_ = color;
  rebuild();
}

void NavigationBar::setTitleTextColor(const QColor& color) {
  titleColor_ = color;
  QPalette palette = title_->palette();
  palette.setColor(QPalette::WindowText, color);
  title_->setPalette(palette);
}

QString NavigationBar::titleText() const { return title_->text(); }

QAbstractButton* NavigationBar::makeButton(const BarButtonItem& item, bool isBack) {
  auto* button = new BarButton(item, isBack, tint_, this);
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
  if (titleView_ && titleView_->parentWidget() == this) {
    titleView_->hide();
    titleView_->setParent(nullptr);
  }
  titleView_ = nullptr;
  title_->clear();
  if (!top_) {
    update();
    return;
  }
  title_->setText(QString::fromStdString(top_->title()));
  if (QWidget* view = top_->titleView()) {
    titleView_ = view;
    view->setParent(this);
    view->show();
    title_->clear();
  }
  const bool hasLeft = !top_->leftBarButtonItems().empty();
  if (below_ && !top_->hidesBackButton() && (!hasLeft || top_->leftItemsSupplementBackButton())) {
    BarButtonItem backItem;
    if (auto custom = below_->backBarButtonItem()) {
      backItem.title = custom->title;
    } else {
      backItem.title = "返回";
    }
    back_ = makeButton(backItem, true);
    connect(back_, &QAbstractButton::clicked, this, [this] {
      if (backAction_) backAction_();
    });
  }
  auto connectItem = [this](QAbstractButton* button, std::shared_ptr<BarButtonItem> item) {
    connect(button, &QAbstractButton::clicked, this, [item] {
      if (item->action) item->action();
    });
  };
  for (const auto& item : top_->leftBarButtonItems()) {
    auto* button = makeButton(*item, false);
    connectItem(button, item);
    leftButtons_.push_back(button);
  }
  for (const auto& item : top_->rightBarButtonItems()) {
    auto* button = makeButton(*item, false);
    connectItem(button, item);
    rightButtons_.push_back(button);
  }
  layoutSubviews();
  update();
}

void NavigationBar::layoutSubviews() {
  const int y = kStatusBarHeight;
  int left = kSideMargin;
  if (back_) {
    back_->move(left, y);
    left += back_->width() + kButtonSpacing;
  }
  for (auto* button : leftButtons_) {
    button->move(left, y);
    left += button->width() + kButtonSpacing;
  }
  int right = width() - kSideMargin;
  for (auto* button : rightButtons_) {
    right -= button->width();
    button->move(right, y);
    right -= kButtonSpacing;
  }
  // The title stays centred on the bar while the buttons leave room for it.
  const int inset = std::max(left, width() - right) + 4;
  const QRect titleRect(inset, y, std::max(0, width() - 2 * inset), kBarHeight);
  title_->setGeometry(titleRect);
  if (titleView_) {
    const QSize size = titleView_->size().boundedTo(titleRect.size());
    titleView_->setGeometry(QRect(QPoint(0, 0), size).translated(titleRect.center() - QRect(QPoint(0, 0), size).center()));
  }
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), barTint_);
  // A hairline under the bar: one physical pixel.
  const double hairline = 1.0 / devicePixelRatioF();
  painter.fillRect(QRectF(0, height() - hairline, width(), hairline), QColor(0xdd, 0xdd, 0xdd));
}

}  // namespace qkl
