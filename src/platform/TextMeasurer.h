#ifndef QKL_PLATFORM_TEXTMEASURER_H_
#define QKL_PLATFORM_TEXTMEASURER_H_

#include <string>
#include <string_view>

// Measures laid-out text (row heights, title widths). The app measures with the screen's real
// fonts; tests use FixedTextMeasurer. Implementations are thread-safe.

namespace qkl {

struct Font {
  std::string family;  // empty: the system font
  double pointSize = 17;
  bool bold = false;
  // Lines break anywhere, also inside words (the body texts' character wrapping); otherwise
  // between words, and inside a word only when it is longer than the line.
  bool charWrap = false;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A measurement limited to a number of lines, and whether lines were left out.
struct LimitedSize {
  Size size;
  int lines = 0;     // the lines measured
  bool cut = false;  // the text needs more than the lines measured
  bool operator==(const LimitedSize&) const = default;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The size of `text` in `font`, wrapped to lines no wider than `maxWidth` (a `maxWidth` of
  // 0 or less means a single unbounded line per paragraph). "\n" starts a new line. Empty
  // text measures 0 x 0.
  virtual Size sizeOfText(std::string_view text, const Font& font, double maxWidth) const = 0;

  // The size of the first `maxLines` lines of `text`, wrapped as sizeOfText wraps it (a
  // `maxLines` of 0 or less: every line, never cut). A row that folds long texts draws with the
  // line limit measured here, so it is as high as its text.
  virtual LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth,
                                        int maxLines) const = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_TEXTMEASURER_H_
