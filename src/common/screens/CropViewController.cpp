/*
 * Runs a crop screen in one of two modes, chosen when the view loads. The fixed mode puts a
 * scrolling image behind a masked window and works out the cut from scroll offset and zoom; the
 * free mode leaves the rectangle and the turning to FreeCropView. The screen ends in cancel or in
 * done, which hands the result to the crop block first and then to the delegate. Both ask
 * takeDelegate for the delegate, so that it hears one outcome at most.
 */
#include "common/screens/CropViewController.h"

#include <QWheelEvent>
#include <algorithm>

#include "common/screens/CropViewControllerDelegate.h"
#include "common/screens/FreeCropView.h"
#include "common/screens/MainScreen.h"
#include "common/screens/RgbImages.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr double kPixelsPerPoint = 2;
constexpr double kStatusBarHeight = 20;
constexpr double kBarHeight = 72;

// Mouse-wheel zoom for the desktop (the phone pinches).
class ZoomFilter : public QObject {
 public:
  ZoomFilter(CropViewController* crop, QObject* parent) : QObject(parent), crop_(crop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A wheel turn without Control is not consumed, so it still reaches the scroll view and
    // scrolls.
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
    crop_->setZoomScale(crop_->zoomScale() * (wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
    return true;
  }

 private:
  CropViewController* crop_;
};

}  // namespace

void CropViewController::loadView() {
  root_ = new View();
  root_->resize(MainScreen::size().toSize());
  setView(root_);
}

void CropViewController::viewDidLoad() {
  const double w = root_->width();
  const double h = root_->height();
  root_->setBackgroundColor(Qt::black);
  setPrefersNavigationBarHidden(true);
  if (freeCrop_) {
    QImage photo;
    if (!editImage_.isNull()) photo = editImage_.toImage(editImage_.size(), 1).convertToFormat(QImage::Format_RGB32);
    freeCropView_ = new FreeCropView(std::move(photo), root_);
    freeCropView_->setGeometry(
        QRectF(0, kStatusBarHeight, w, std::max(0.0, h - kBarHeight - kStatusBarHeight)).toAlignedRect());
  } else {
    buildFixedCrop(w, h);
  }
  buildBottomBar(w, h);
}

void CropViewController::buildFixedCrop(double w, double h) {
  const QSizeF photo = editImage_.isNull() ? QSizeF(w, w) : editImage_.size();
  // Without an image a square as wide as the view is assumed, and a ratio of 0 or less counts as
  // 1.
  geometry_ = CropGeometry::make(w, h, whRatio_ > 0 ? whRatio_ : 1, photo.width(), photo.height());

  scrollView_ = new ScrollView(root_);
  scrollView_->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(h));
  scrollView_->setBackgroundColor(Qt::black);
  // The filter sits on the viewport, where the wheel events arrive, and the scroll view owns it.
  scrollView_->viewport()->installEventFilter(new ZoomFilter(this, scrollView_));
  imageView_ = new ImageView(scrollView_->contentView());
  imageView_->setContentMode(ContentMode::kScaleAspectFit);
  imageView_->setGeometry(QRectF(0, 0, geometry_.imageWidth, geometry_.imageHeight).toAlignedRect());
  scrollView_->setContentSize(QSizeF(geometry_.imageWidth, geometry_.imageHeight));
  scrollView_->setContentInset({geometry_.insetTop, 0, geometry_.insetBottom, 0});
  // The negative offset shows the image from its upper edge, pushed down by the top inset.
  scrollView_->setContentOffset(QPointF(0, -geometry_.insetTop));

  const QColor maskColor = QColor::fromRgbF(0, 0, 0, 0.3048760776);
  for (const QRectF& r : {QRectF(0, 0, w, geometry_.maskHeight), QRectF(0, h - geometry_.maskHeight, w, geometry_.maskHeight)}) {
    auto* mask = new View(root_);
    mask->setGeometry(r.toAlignedRect());
    mask->setBackgroundColor(maskColor);
    // The masks lie over the scroll view, so they must let the mouse through; otherwise a drag
    // that starts on one would not move the image.
    mask->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  auto* border = new View(root_);
  border->setGeometry(QRectF(0, geometry_.maskHeight, w, geometry_.cropHeight).toAlignedRect());
  border->setBorder(1.5, QColor::fromRgbF(0.4, 0.4, 0.4));
  border->setAttribute(Qt::WA_TransparentForMouseEvents);

}

void CropViewController::buildBottomBar(double w, double h) {
  auto* bar = new View(root_);
  bar->setGeometry(QRectF(0, h - kBarHeight, w, kBarHeight).toAlignedRect());
  bar->setBackgroundColor(QColor::fromRgbF(0.0784, 0.0784, 0.0784));
  auto addButton = [bar](const char* title, std::function<void()> action) {
    auto* button = new Button(bar);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::gray, ControlState::kHighlighted);
    button->sizeToFit();
    button->resize(button->width(), static_cast<int>(kBarHeight));
    button->setTapAction(std::move(action));
    return button;
  };
  addButton("取消", [this] { cancel(); })->move(20, 0);
  auto* doneButton = addButton("选择", [this] { done(); });
  doneButton->move(static_cast<int>(w) - doneButton->width() - 20, 0);
  if (freeCrop_) {
    auto* rotateButton = addButton("旋转", [this] { rotate(); });
    rotateButton->move((static_cast<int>(w) - rotateButton->width()) / 2, 0);
  }
}

void CropViewController::viewWillAppear(bool) {
  // The image is handed over at each appearance, but its frame keeps the size worked out when the
  // view loaded. Free mode has no image view and took its photo in viewDidLoad.
  if (imageView_) imageView_->setImage(editImage_);
}

void CropViewController::setZoomScale(double zoom) {
  // Clamped before the comparison, so further steps at 1 or 10 end on the next line without moving
  // anything.
  zoom = std::clamp(zoom, 1.0, 10.0);
  if (!scrollView_ || zoom == zoom_) return;
  // Keep the point under the window's centre where it is.
  const QPointF offset = scrollView_->contentOffset();
  const double cx = offset.x() + geometry_.viewWidth / 2;
  const double cy = offset.y() + geometry_.viewHeight / 2;
  const double factor = zoom / zoom_;
  zoom_ = zoom;
  // The size starts from the unzoomed geometry each time, so rounding does not add up over many
  // steps.
  const QSizeF size(geometry_.imageWidth * zoom_, geometry_.imageHeight * zoom_);
  imageView_->setGeometry(QRectF(QPointF(0, 0), size).toAlignedRect());
  scrollView_->setContentSize(size);
  // With a view 400 wide, offset 0 and a zoom from 1 to 2, cx is 200 and the factor 2, so the new
  // offset is 400 - 200 = 200.
  scrollView_->setContentOffset(QPointF(cx * factor - geometry_.viewWidth / 2, cy * factor - geometry_.viewHeight / 2));
}

std::shared_ptr<CropViewControllerDelegate> CropViewController::takeDelegate() {
  if (reported_) return nullptr;
  auto delegate = delegate_.lock();
  // The flag is set only when a delegate was really there; without one, cancel can still close the
  // screen itself.
  if (delegate) reported_ = true;
  return delegate;
}

void CropViewController::rotate() {
  if (freeCropView_) freeCropView_->rotate();
}

void CropViewController::cancel() {
  // Tested apart from takeDelegate, whose nullptr can also mean that there is no delegate, in
  // which case the code below closes the screen.
  if (reported_) return;
  if (auto delegate = takeDelegate()) {
    delegate->cropViewControllerDidCancel(*this);
    return;
  }
  NavigationController* nav = navigationController();
  if (sourceIsCamera_ || !nav) {
    dismissViewController(true);
  } else {
    nav->popViewController(true);
  }
}

void CropViewController::done() {
  // The block or the delegate may close the screen and drop its last owner; this reference keeps
  // the object alive to the end of the method. It needs the controller to be held by a shared_ptr.
  auto keep = shared_from_this();
  Image image;
  QRect cropRect;
  int angle = 0;
  if (freeCropView_) {
    image = Image::fromImage(freeCropView_->croppedImage());
    const FreeCropBox::Rect r = freeCropView_->box().pixelRect();
    cropRect = QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height));
    angle = freeCropView_->box().angle();
  } else if (scrollView_) {
    const QPointF offset = scrollView_->contentOffset();
    const CropGeometry::Rect frame = geometry_.imageFrameInWindow(offset.x(), offset.y(), zoom_);
    RgbImage photo;
    if (!editImage_.isNull()) {
      const QSizeF size = editImage_.size();
      // The photo is drawn as densely as the output needs, but never below 1: a photo 1000 wide
      // shown 400 wide gives 0.8 and so 1, while shown 1600 wide it gives 3.2.
      photo = rgbImageOf(editImage_.toImage(size, std::max(1.0, kPixelsPerPoint * frame.width / std::max(1.0, size.width()))));
      // The window in the photo's points.
      const double sx = size.width() / std::max(1e-9, frame.width);
      const double sy = size.height() / std::max(1e-9, frame.height);
      // The frame is measured from the window, so the window starts at minus the frame's origin. A
      // photo 1000 wide shown 500 wide has sx = 2, and a frame.x of -50 puts the left edge at 100.
      // The intersection drops what lies outside the photo.
      cropRect = QRectF(-frame.x * sx, -frame.y * sy, geometry_.viewWidth * sx, geometry_.cropHeight * sy)
                     .toAlignedRect()
                     .intersected(QRect(QPoint(0, 0), size.toSize()));
    }
    const RgbImage cropped = cropPhoto(photo, frame, geometry_.viewWidth, geometry_.cropHeight, kPixelsPerPoint);
    image = Image::fromImage(qImageOf(cropped), kPixelsPerPoint);
  }
  // The block runs at each call of done, unlike the delegate, which is told once.
  if (cropImage_) cropImage_(image);
  if (auto delegate = takeDelegate()) delegate->cropViewControllerDidCropToImage(*this, image, cropRect, angle);
}

}  // namespace qkl
