#ifndef QKL_CREDITS_CREDITTIPLAYOUT_H_
#define QKL_CREDITS_CREDITTIPLAYOUT_H_

namespace qkl {

// Where the credit tip stands over its host, in points: a strip 16 points in from each side and
// 48 high, its centre 30 points above the host's middle; the text right of the strip's middle by
// 12, the flower 5 points left of the text.
struct CreditTipLayout {
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
  };
  static constexpr double kIcon = 24;

  // The strip over a host `hostWidth` x `hostHeight`.
  static Rect strip(double hostWidth, double hostHeight);
  // The text of `textWidth` x `textHeight` and the flower within a strip `width` x `height`.
  static Rect text(double width, double height, double textWidth, double textHeight);
  static Rect icon(const Rect& text, double height);
};

}  // namespace qkl

#endif  // QKL_CREDITS_CREDITTIPLAYOUT_H_
