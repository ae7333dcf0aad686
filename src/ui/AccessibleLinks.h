#ifndef QKL_UI_ACCESSIBLELINKS_H_
#define QKL_UI_ACCESSIBLELINKS_H_

#include <QString>

namespace qkl {

// What a label with tappable ranges tells accessibility: each range becomes a link child of the
// label that a screen reader can name and press. A label class derives from it beside Label.
// Main thread only.
class AccessibleLinks {
 public:
  virtual ~AccessibleLinks() = default;

  virtual int accessibleLinkCount() const = 0;
  // The text of link `index`, as shown.
  virtual QString accessibleLinkText(int index) const = 0;
  // Opens link `index`, as a tap on it does.
  virtual void activateAccessibleLink(int index) = 0;
};

}  // namespace qkl

#endif  // QKL_UI_ACCESSIBLELINKS_H_
