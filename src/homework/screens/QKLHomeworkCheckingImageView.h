#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGIMAGEVIEW_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGIMAGEVIEW_H_

#include <functional>

#include "common/screens/QKLTouchedImageView.h"

namespace qkl {

// A picture whose tap runs didTouched (the tutor's avatar opens his profile) and opens no photo
// browser; without an action a tap does nothing.
// Main thread only.
class QKLHomeworkCheckingImageView : public QKLTouchedImageView {
  Q_OBJECT

 public:
  explicit QKLHomeworkCheckingImageView(QWidget* parent = nullptr);

  void setDidTouched(std::function<void()> action) { didTouched_ = std::move(action); }
  void showPhotoBrowser() override;

 private:
  std::function<void()> didTouched_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGIMAGEVIEW_H_
