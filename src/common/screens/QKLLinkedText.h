#ifndef QKL_COMMON_SCREENS_QKLLINKEDTEXT_H_
#define QKL_COMMON_SCREENS_QKLLINKEDTEXT_H_

#include <QColor>
#include <QList>
#include <QTextLayout>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/QKLLinkTextAddition.h"
#include "common/TextStyle.h"
#include "ui/DrawnText.h"

class QPainter;

namespace qkl {

// The colour of the app's links in text.
QColor appLinkColor();
// The formats that draw `links` in `link` colour (`active` for the pressed one), underlined or not.
QList<QTextLayout::FormatRange> labelLinkFormats(const std::vector<LabelLink>& links, std::optional<size_t> pressed,
                                                 const QColor& link, const QColor& active, bool underline);
// The index of the link of `links` that holds the character at `characterIndex`; none for a
// negative index (no character) or one outside every link.
std::optional<size_t> labelLinkIndexAt(const std::vector<LabelLink>& links, int characterIndex);
// Opens the target of `link` through `handler`, or else the shared LinkNavigator; a link without
// a target opens nothing.
void openLabelLink(const LabelLink& link, const std::function<void(const std::string&)>& handler);

// A styled text with tappable link ranges, drawn by the view that holds it (a row of comments
// paints its text itself rather than holding a QKLAttributedLabel): the same look as that label
// (app link colour, no underline, lines broken as the style says). The holder forwards presses
// and releases within the text's frame, and tells accessibility of the links. Ranges count
// UTF-16 units of the text.
// Main thread only.
class QKLLinkedText {
 public:
  QKLLinkedText();

  // Sets the text and its style (one of the link-text styles) and the link text's links.
  void setLinkedText(const AttributedText& text, const QKLLinkText& linkText);
  void clear();
  const QString& text() const { return drawn_.text(); }
  const std::vector<LabelLink>& links() const { return links_; }
  // A screen that handles taps itself; empty: the shared navigator opens the link.
  void setLinkTapHandler(std::function<void(const std::string& url)> handler) { tapHandler_ = std::move(handler); }

  // Drawn into `frame` (the holder's coordinates).
  void setFrame(const QRect& frame) { frame_ = frame; }
  const QRect& frame() const { return frame_; }
  void draw(QPainter& painter) const { drawn_.draw(painter, frame_); }
  QSizeF sizeThatFits(const QSizeF& size) const { return drawn_.sizeThatFits(size); }

  // The link under `point` (the holder's coordinates), or none.
  std::optional<LabelLink> linkAt(const QPointF& point) const;
  // A press at `point`: true when it lies on a link, which then shows pressed.
  bool press(const QPointF& point);
  bool isPressed() const { return pressed_.has_value(); }
  // The release of a press on a link: opens the link when released on it.
  void release(const QPointF& point);
  // For accessibility: the text of link `index`, and opening it.
  QString linkText(int index) const;
  void open(int index) const;

 private:
  std::optional<size_t> linkIndexAt(const QPointF& point) const;
  void applyFormats();

  DrawnText drawn_;
  QRect frame_;
  std::vector<LabelLink> links_;
  std::optional<size_t> pressed_;
  std::function<void(const std::string&)> tapHandler_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLLINKEDTEXT_H_
