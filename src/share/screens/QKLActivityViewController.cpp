/*
 * Builds the share sheet as a tree of Qt widgets over a host and runs its slide and dim
 * animations. The backdrop owns the panel, which holds the scrolling row of cells and the cancel
 * button, so deleting the backdrop removes the whole sheet. Taps come back through weak pointers
 * to selectItem() or dismiss(). The controller must be owned by a shared_ptr, as those weak
 * pointers and selectItem() depend on it.
 */
#include "share/screens/QKLActivityViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include "share/screens/QKLSNSShareCell.h"
#include "ui/Image.h"

namespace qkl {
namespace {

// Shared by slide and dim in both directions, so that they end together.
constexpr int kAnimationMillis = 300;
// Both alphas are scaled to 0..255 and truncated for the style sheet: this one gives 140, the
// panel's 227.
constexpr double kBackdropAlpha = 0.552720523049645;
constexpr double kPanelAlpha = 0.893965517241379;

// The backdrop: dims the screen and takes taps above the panel.
class Backdrop final : public QWidget {
 public:
  // A QWidget subclass does not paint its style sheet background without this attribute.
  explicit Backdrop(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, true); }
  std::function<void()> tapped;
  void setDim(double alpha) {
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, %1);").arg(static_cast<int>(alpha * 255)));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && tapped) tapped();
  }
};

}  // namespace

QKLActivityViewController::QKLActivityViewController(
    const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& activityItems,
    std::vector<std::shared_ptr<QKLSNSShareActivity>> applicationActivities)
    : items_(std::move(applicationActivities)) {
  // Runs over items_, since the parameter has been moved from. Each target gets the same items.
  for (const auto& item : items_) item->prepareWithActivityItems(activityItems);
}

QKLActivityViewController::~QKLActivityViewController() {
  // Removes a sheet that is still up. After dismiss() the pointer is null, and the slide-out
  // finishes without the controller.
  if (shadowView_ != nullptr) shadowView_->deleteLater();
}

std::vector<QKLSNSShareCell*> QKLActivityViewController::cells() const {
  // The QPointer turns null when the widgets are deleted, so a removed sheet yields no cells.
  if (collectionView_ == nullptr || collectionView_->widget() == nullptr) return {};
  auto found = collectionView_->widget()->findChildren<QKLSNSShareCell*>();
  return {found.begin(), found.end()};
}

void QKLActivityViewController::presentInView(QWidget* host) {
  // The size is read once; the sheet does not follow later resizing of the host.
  const int width = host->width();
  const int height = host->height();
  auto* backdrop = new Backdrop(host);
  backdrop->setGeometry(0, 0, width, height);
  backdrop->setDim(0);
  std::weak_ptr<QKLActivityViewController> weak = weak_from_this();
  backdrop->tapped = [weak] {
    if (auto self = weak.lock()) self->dismiss();
  };
  shadowView_ = backdrop;

  auto* panel = new QWidget(backdrop);
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setObjectName(QStringLiteral("sharePanel"));
  panel->setStyleSheet(QStringLiteral("#sharePanel { background: rgba(255, 255, 255, %1); }")
                           .arg(static_cast<int>(kPanelAlpha * 255)));
  // Starts just below the host's bottom edge. In a host 640 high the panel slides from y 640 to
  // 640 - 165 = 475.
  panel->setGeometry(0, height, width, kPanelHeight);
  contentView_ = panel;

  auto* row = new QScrollArea(panel);
  row->setGeometry(0, 0, width, kRowHeight);
  row->setFrameShape(QFrame::NoFrame);
  row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* strip = new QWidget;
  auto* layout = new QHBoxLayout(strip);
  // The top margin is 115 - 85 = 30, which puts the cells at the bottom of the row.
  layout->setContentsMargins(13, QKLActivityViewController::kRowHeight - QKLSNSShareCell::kHeight, 13, 0);
  layout->setSpacing(12);
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* cell = new QKLSNSShareCell(strip);
    QImage icon = Image::named(items_[i]->activityImage()).toImage(QSizeF(40, 40), 2);
    // With a ratio of 2 Qt draws the image at half its pixel size, so that it stays sharp on dense
    // screens.
    icon.setDevicePixelRatio(2);
    cell->cover()->setPixmap(QPixmap::fromImage(icon));
    cell->title()->setText(QString::fromStdString(items_[i]->activityTitle()));
    // The index stays valid because items_ does not change after construction.
    cell->setTapped([weak, i] {
      if (auto self = weak.lock()) self->selectItem(i);
    });
    layout->addWidget(cell, 0, Qt::AlignTop);
  }
  // The stretch takes the spare width and keeps the cells at the left.
  layout->addStretch(1);
  strip->setFixedHeight(kRowHeight);
  // Side margins plus cells and the gaps between them: five targets need 13 + 5 * 72 - 12 + 13 =
  // 374. The resizable scroll area widens the strip to fill the row but does not go below this
  // minimum, so a longer row scrolls.
  strip->setMinimumWidth(13 + static_cast<int>(items_.size()) * (QKLSNSShareCell::kWidth + 12) - 12 + 13);
  row->setWidget(strip);
  row->setWidgetResizable(true);
  collectionView_ = row;

  auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
  cancel->setGeometry(0, kRowHeight, width, kPanelHeight - kRowHeight);
  cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; color: gray; border: 0; font-size: 16px; }"
                                       "QPushButton:pressed { background: #e5e5e5; }"));
  QObject::connect(cancel, &QPushButton::clicked, cancel, [weak] {
    if (auto self = weak.lock()) self->dismiss();
  });
  cancelButton_ = cancel;

  // A child added to a host that is already visible stays hidden until shown; raise() puts it
  // above its siblings.
  backdrop->show();
  backdrop->raise();
  // No start value is set, so the slide begins at the panel's current position.
  auto* slide = new QPropertyAnimation(panel, "pos", panel);
  slide->setDuration(kAnimationMillis);
  slide->setEndValue(QPoint(0, height - kPanelHeight));
  auto* dim = new QVariantAnimation(backdrop);
  dim->setDuration(kAnimationMillis);
  dim->setStartValue(0.0);
  dim->setEndValue(kBackdropAlpha);
  QObject::connect(dim, &QVariantAnimation::valueChanged, backdrop,
                   [backdrop](const QVariant& value) { backdrop->setDim(value.toDouble()); });
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  dim->start(QAbstractAnimation::DeleteWhenStopped);
}

void QKLActivityViewController::dismiss() {
  // Does nothing before the sheet is presented, on a repeated call, or once the host has deleted
  // the widgets.
  if (shadowView_ == nullptr || contentView_ == nullptr) return;
  // The animation callbacks hold this guarded pointer and not the controller, which may be
  // released while the sheet slides out.
  QPointer<QWidget> backdrop = shadowView_;
  auto* slide = new QPropertyAnimation(contentView_, "pos", contentView_);
  slide->setDuration(kAnimationMillis);
  slide->setEndValue(QPoint(0, backdrop->height()));
  auto* dim = new QVariantAnimation(backdrop);
  dim->setDuration(kAnimationMillis);
  dim->setStartValue(kBackdropAlpha);
  dim->setEndValue(0.0);
  QObject::connect(dim, &QVariantAnimation::valueChanged, backdrop, [backdrop](const QVariant& value) {
    if (backdrop) static_cast<Backdrop*>(backdrop.data())->setDim(value.toDouble());
  });
  // The backdrop is deleted only after the slide, and the panel goes with it as its child.
  QObject::connect(slide, &QPropertyAnimation::finished, backdrop, [backdrop] {
    if (backdrop) backdrop->deleteLater();
  });
  // Cleared at the start of the slide-out, so a second dismiss() returns early and the destructor
  // does not cut the animation short.
  shadowView_ = nullptr;
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  dim->start(QAbstractAnimation::DeleteWhenStopped);
}

void QKLActivityViewController::selectItem(size_t index) {
  if (index >= items_.size()) return;
  // The target or the completion handler may drop the last outside reference; this one keeps the
  // controller alive until dismiss() has run.
  auto keep = shared_from_this();
  auto target = items_[index];
  target->performActivity();
  // Called as soon as performActivity() returns, which for a target that waits for a network
  // answer is before its outcome is known.
  if (completionHandler_) completionHandler_(*target);
  dismiss();
}

}  // namespace qkl
