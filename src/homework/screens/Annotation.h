#ifndef QKL_HOMEWORK_SCREENS_ANNOTATION_H_
#define QKL_HOMEWORK_SCREENS_ANNOTATION_H_

#include <QPointF>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Image.h"

namespace qkl {

class AnnotationView;

// One mark on an annotated photo: where its icon's top-left corner sits (fractions of the photo's
// width and height), the icon (its size is the mark's size) and the frames it runs through while
// a voice plays, the badge's number and title, and what a tap does. The view showing it is
// set by the annotated photo when the mark is added.
// Main thread only.
class Annotation : public std::enable_shared_from_this<Annotation> {
 public:
  QPointF position;
  Image image;
  std::vector<Image> images;
  bool showMarker = false;
  int64_t number = 0;
  std::optional<std::string> title;
  bool highlighted = false;
  std::function<void()> didSelected;
  QPointer<AnnotationView> view;

  // A new view holding this annotation. REQUIRES: owned by a std::shared_ptr.
  AnnotationView* createAnnotationView();
  void play();
  void stop();
  bool isPlaying() const;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ANNOTATION_H_
