#ifndef QKL_HOMEWORK_SCREENS_ANNOTATEIMAGEVIEW_H_
#define QKL_HOMEWORK_SCREENS_ANNOTATEIMAGEVIEW_H_

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QVariantAnimation;

namespace qkl {

class Annotation;
class ImageLoader;
class ImageView;

// A reviewed photo with the tutor's marks: the photo fitted into the view with its aspect kept,
// each mark's icon with its top-left corner on its spot of the photo, later marks above earlier
// ones. The photo turns by quarter turns (animated over 0.3 s) with its marks.
//
// Qt widgets do not turn, so photo and marks sit on a content view hosted in a graphics scene,
// which turns it; taps reach the marks in the turned geometry. The view keeps its number of
// quarter turns, and every layout pass lays the content out for it, so a resize keeps the photo
// and its marks together. A mark whose position is not a finite number is not placed.
// Main thread only.
class AnnotateImageView : public View {
  Q_OBJECT

 public:
  explicit AnnotateImageView(QWidget* parent = nullptr);
  ~AnnotateImageView() override;

  View* contentView() const { return contentView_; }
  ImageView* imageView() const { return imageView_; }
  void setImageLoader(std::shared_ptr<ImageLoader> loader);

  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(const std::string& url);
  double imageWidth() const { return imageWidth_; }
  void setImageWidth(double width);
  double imageHeight() const { return imageHeight_; }
  void setImageHeight(double height);

  const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
  void addAnnotation(std::shared_ptr<Annotation> annotation);
  void updateAnnotattion(const std::shared_ptr<Annotation>& annotation);
  void removeAllAnnotations();

  bool hideAnnotation() const { return hideAnnotation_; }
  void setHideAnnotation(bool hidden);

  // A quarter turn clockwise, animated.
  void rotateRight();
  // 0 to 3.
  int quarterTurns() const { return turns_; }
  bool isTurning() const;

  QSizeF imageSizeWithBoundSize(const QSizeF& box) const;
  QPointF originWithBoundSize(const QSizeF& box) const;
  static QPointF positionValueWithPosition(const QPointF& position, const QPointF& origin, const QSizeF& imageSize,
                                           const QSizeF& iconSize);

  // Where a point of the content view shows in this view's coordinates (turn included).
  QPointF mapFromContent(const QPointF& point) const;

 protected:
  void layoutSubviews() override;

 private:
  void layoutContent();

  QGraphicsView* graphicsView_;
  QGraphicsScene* scene_;
  QGraphicsProxyWidget* proxy_;
  View* contentView_;
  ImageView* imageView_;
  std::string imageURL_;
  double imageWidth_ = 0;
  double imageHeight_ = 0;
  std::vector<std::shared_ptr<Annotation>> annotations_;
  bool hideAnnotation_ = false;
  int turns_ = 0;
  QPointer<QVariantAnimation> turning_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ANNOTATEIMAGEVIEW_H_
