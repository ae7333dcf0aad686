/*
 * Builds a fixed-width success panel, centres it over the root view and takes it down again from a
 * delayed task on the main queue. One shared pointer slot holds the panel on show, so a new show()
 * replaces the earlier one. Sizes flow upwards: each label is fitted to the text width, the layout
 * adds them up, and place() reads the total height.
 */
#include "account/screens/SuccessDetailsOverlay.h"

#include <QPainter>
#include <cmath>
#include <QVBoxLayout>

#include "common/screens/OverlayHost.h"
#include "common/screens/ProgressOverlay.h"
#include "foundation/MainQueue.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

constexpr int kWidth = 260;

// The QPointer is allocated once and not freed, so no destructor runs at exit. It turns null by
// itself when the overlay is deleted.
QPointer<SuccessDetailsOverlay>& shown() {
  static auto* overlay = new QPointer<SuccessDetailsOverlay>;
  return *overlay;
}

Label* whiteLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new Label(parent);
  label->setText(text);
  label->setTextFont(font);
  label->setTextColor(Qt::white);
  label->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setNumberOfLines(0);
  label->setAccessibleName(text);
  // The text width is 260 - 32 = 228, the panel less its two 16-pixel margins. The height is
  // rounded up, so 37.2 becomes 38 and the last line is not cut.
  const QSizeF size = label->sizeThatFits(QSizeF(kWidth - 32, 10000));
  label->setFixedSize(kWidth - 32, static_cast<int>(std::ceil(size.height())));
  return label;
}

}  // namespace

SuccessDetailsOverlay::SuccessDetailsOverlay(QWidget* host, const QString& label, const QString& details) : View(host) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* mark = new ImageView(Image::named("success"), this);
  mark->setFixedSize(44, 44);
  column->addWidget(mark, 0, Qt::AlignHCenter);
  label_ = whiteLabel(label, boldSystemFont(16), this);
  details_ = whiteLabel(details, systemFont(13), this);
  column->addWidget(label_, 0, Qt::AlignHCenter);
  column->addWidget(details_, 0, Qt::AlignHCenter);
  setAccessibleName(label);
  setAccessibleDescription(details);
}

void SuccessDetailsOverlay::show(const QString& label, const QString& details, std::function<void()> hidden) {
  ProgressOverlay::hide();
  if (shown()) shown()->deleteLater();
  QWidget* host = rootView();
  QPointer<SuccessDetailsOverlay> overlay = new SuccessDetailsOverlay(host, label, details);
  shown() = overlay;
  if (host) {
    overlay->place();
    overlay->QWidget::show();
    overlay->raise();
  }
  // The task may run after a newer show() has taken the slot, so it clears the slot only if it
  // still holds this overlay. `hidden` runs even when the overlay has already been deleted.
  auto hide = [overlay, hidden = std::move(hidden)] {
    if (overlay) {
      if (shown() == overlay) shown() = nullptr;
      overlay->deleteLater();
    }
    if (hidden) hidden();
  };
  if (auto main = MainQueue::current()) {
    main->postAfter(kMinimumShowTime, hide);
  } else {
    // Without a main queue nothing can wait, so the overlay goes at once and `hidden` runs before
    // show() returns.
    hide();
  }
}

SuccessDetailsOverlay* SuccessDetailsOverlay::current() { return shown().data(); }

void SuccessDetailsOverlay::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  adjustSize();
  // The width is fixed and the height comes from the layout. In a host 1024 wide the left edge is
  // (1024 - 260) / 2 = 382.
  const QSize size(kWidth, sizeHint().height());
  setGeometry((host->width() - size.width()) / 2, (host->height() - size.height()) / 2, size.width(), size.height());
}

void SuccessDetailsOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 200));
  painter.drawRoundedRect(rect(), 8, 8);
}

}  // namespace qkl
