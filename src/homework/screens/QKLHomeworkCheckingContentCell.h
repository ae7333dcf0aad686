#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCONTENTCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCONTENTCELL_H_

#include <optional>
#include <vector>

#include "homework/QKLRefreshUIProtocol.h"
#include "homework/ReviewRowLayout.h"
#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;
class View;

// The first row of a reviewed homework: date and subject, review state, and the photos as tiles
// (one 100 x 72, else 72-point squares in two or three columns). There is one tile per photo,
// however many a record carries; tiles take no taps, so a tap on a photo is a tap on the row.
// Main thread only.
class QKLHomeworkCheckingContentCell : public TableViewCell, public QKLRefreshUIProtocol {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = kContentCellId;
  QKLHomeworkCheckingContentCell();

  // A QKLHomeworkCheckingContentModel.
  void refreshUIWithModel(const std::any& model) override;
  void prepareForReuse() override;

  Label* titleLabel() const { return titleLabel_; }
  Label* stateLabel() const { return stateLabel_; }
  View* imagesContainerView() const { return imagesContainerView_; }
  const std::vector<ImageView*>& imageViewArray() const { return imageViewArray_; }
  const std::optional<QKLHomeworkCheckingContentModel>& model() const { return model_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
  Label* stateLabel_;
  View* imagesContainerView_;
  std::vector<ImageView*> imageViewArray_;
  std::optional<QKLHomeworkCheckingContentModel> model_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCONTENTCELL_H_
