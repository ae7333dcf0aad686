#ifndef QKL_COMMON_SCREENS_QKLATTRIBUTEDLABEL_H_
#define QKL_COMMON_SCREENS_QKLATTRIBUTEDLABEL_H_

#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/QKLLinkTextAddition.h"
#include "common/TextStyle.h"
#include "ui/AccessibleLinks.h"
#include "ui/Label.h"

namespace qkl {

// The app's label for rich text: draws a styled text and its link ranges in the link colour
// (RGB 0.259, 0.451, 0.604, no underline; white or black in the chat bubbles) and opens a tapped
// link through the shared LinkNavigator, or through the handler a screen sets instead. A range
// without a target is drawn as a link and opens nothing. A long press does nothing of its own.
// Ranges count UTF-16 units of the text.
// Main thread only.
class QKLAttributedLabel : public Label, public AccessibleLinks {
  Q_OBJECT

 public:
  explicit QKLAttributedLabel(QWidget* parent = nullptr);

  // Sets the text and its style (one of the link-text styles).
  void setAttributedText(const AttributedText& text);
  // Adds the link text's links that lie within its text; the links already on the label stay.
  // The caller sets the text first.
  void setLinkText(const QKLLinkText& linkText);
  // Adds one link over a range of the current text; out-of-range links are left out.
  void addLink(const std::optional<std::string>& url, int location, int length);
  void clearLinks();
  const std::vector<LabelLink>& links() const { return links_; }

  void setWhiteLinkAttributes();
  void setBlackLinkAttributes();
  // Links in `link`, `active` while pressed, underlined or not.
  void setLinkAttributes(const QColor& link, const QColor& active, bool underline);

  // A screen that handles taps itself; empty: the shared navigator opens the link.
  void setLinkTapHandler(std::function<void(const std::string& url)> handler) { tapHandler_ = std::move(handler); }

  // The link under `point` (label coordinates), or none.
  std::optional<LabelLink> linkAt(const QPointF& point) const;

  int accessibleLinkCount() const override { return static_cast<int>(links_.size()); }
  QString accessibleLinkText(int index) const override;
  void activateAccessibleLink(int index) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyFormats();
  void open(const LabelLink& link);

  std::vector<LabelLink> links_;
  QColor linkColor_;
  QColor activeColor_;
  bool underline_ = false;
  std::optional<size_t> pressed_;
  std::function<void(const std::string&)> tapHandler_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLATTRIBUTEDLABEL_H_
