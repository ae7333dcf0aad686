#ifndef QKL_PROFILE_SCREENS_QKLICON2VALUE1CELL_H_
#define QKL_PROFILE_SCREENS_QKLICON2VALUE1CELL_H_

#include <QPointer>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A settings row with a title on the left and a small picture at its right end (the about row's
// QR code). Reuse clears both.
// Main thread only.
class QKLIcon2Value1Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLIcon2Value1Cell(std::string reuseIdentifier = "QKLIcon2Value1Cell", QWidget* parent = nullptr);

  Label* title() const { return title_; }
  void setTitle(Label* title) { title_ = title; }
  ImageView* icon() const { return icon_; }
  void setIcon(ImageView* icon) { icon_ = icon; }

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  QPointer<Label> title_;
  QPointer<ImageView> icon_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_QKLICON2VALUE1CELL_H_
