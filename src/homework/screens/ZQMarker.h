#ifndef QKL_HOMEWORK_SCREENS_ZQMARKER_H_
#define QKL_HOMEWORK_SCREENS_ZQMARKER_H_

#include <cstdint>
#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;

// The badge beside a mark: its number on a small red square and its title, on a dark strip.
// Main thread only.
class ZQMarker : public View {
  Q_OBJECT

 public:
  explicit ZQMarker(QWidget* parent = nullptr);

  int64_t number() const { return number_; }
  void setNumber(int64_t number);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);

  // Ignores `size`: max(number width + 6, 12) + 3 + 3 + title width + 3 + 2 wide, 18 high.
  QSizeF sizeThatFits(const QSizeF& size) const override;
  QSize sizeHint() const override { return QSize(0, 18); }

  View* iconBackground() const { return iconBackground_; }
  Label* numberLabel() const { return numberLabel_; }
  Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  int64_t number_ = 0;
  std::string title_;
  ImageView* background_;
  View* iconBackground_;
  Label* numberLabel_;
  Label* titleLabel_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ZQMARKER_H_
