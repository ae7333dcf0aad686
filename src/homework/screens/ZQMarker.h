#ifndef QKL_HOMEWORK_SCREENS_ZQMARKER_H_
#define QKL_HOMEWORK_SCREENS_ZQMARKER_H_

#include <cstdint>
#include <string>

#include "ui/DrawnText.h"
#include "ui/Image.h"
#include "ui/View.h"

namespace qkl {

// The badge beside a mark: its number on a small red square and its title, on a dark strip.
// It paints its parts itself: a paper shows up to a badge per mark, and a badge of child views
// was four widgets to place and paint on every frame of a turn.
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

  // What the badge shows, as drawn.
  const DrawnText& numberText() const { return numberText_; }
  const DrawnText& titleText() const { return titleText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The number's square: 3 points in from the left, as wide as the number needs (at least 12).
  double squareWidth() const;

  int64_t number_ = 0;
  std::string title_;
  Image background_;
  DrawnText numberText_;
  DrawnText titleText_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ZQMARKER_H_
