#ifndef QKL_COMMON_SCREENS_QKLFILEBUTTON_H_
#define QKL_COMMON_SCREENS_QKLFILEBUTTON_H_

#include <functional>
#include <memory>
#include <string>

#include "protocol/notices/NoticesTypes.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace qkl {

// One attachment of a notice or homework: clip icon, file name (middle-truncated) and arrow in a
// rounded #dddddd outline; a tap hands the attachment's web address to the action block.
// Main thread only.
class QKLFileButton : public Button {
  Q_OBJECT

 public:
  explicit QKLFileButton(QWidget* parent = nullptr);

  ImageView* leftImageView() const { return leftImageView_; }
  ImageView* rightImageView() const { return rightImageView_; }
  const std::shared_ptr<QKLAttachment>& attachment() const { return attachment_; }

  void setWithAttachment(std::shared_ptr<QKLAttachment> attachment, std::function<void(const std::string& webUrl)> actionBlock);
  void action();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageView* leftImageView_;
  ImageView* rightImageView_;
  std::shared_ptr<QKLAttachment> attachment_;
  std::function<void(const std::string&)> actionBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLFILEBUTTON_H_
