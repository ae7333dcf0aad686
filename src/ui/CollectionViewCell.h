#ifndef QKL_UI_COLLECTIONVIEWCELL_H_
#define QKL_UI_COLLECTIONVIEWCELL_H_

#include <string>

#include "foundation/Disposable.h"
#include "ui/View.h"

namespace qkl {

// One item of a CollectionView (a photo of a grid). Reused like table cells: prepareForReuse()
// runs before the cell is handed out again and must clear what an item set.
// Main thread only.
class CollectionViewCell : public View {
  Q_OBJECT

 public:
  explicit CollectionViewCell(std::string reuseIdentifier = {}, QWidget* parent = nullptr);
  ~CollectionViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);

  // Disposed when the cell is reused or destroyed.
  void disposeOnReuse(Disposable disposable);
  // Clears the selection and the disposables of the previous item.
  virtual void prepareForReuse();

 protected:
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const std::string reuseIdentifier_;
  View* contentView_;
  bool selected_ = false;
  CompositeDisposable itemDisposables_;
};

}  // namespace qkl

#endif  // QKL_UI_COLLECTIONVIEWCELL_H_
