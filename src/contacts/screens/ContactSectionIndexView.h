#ifndef QKL_CONTACTS_SCREENS_CONTACTSECTIONINDEXVIEW_H_
#define QKL_CONTACTS_SCREENS_CONTACTSECTIONINDEXVIEW_H_

#include <functional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace qkl {

class TableView;

// The section index at the right edge of a list by initial letter: one key a line, centred
// vertically; a touch on a key scrolls the table to its section. Main thread only.
class ContactSectionIndexView : public View {
 public:
  static constexpr int kWidth = 20;
  static constexpr int kLineHeight = 16;

  explicit ContactSectionIndexView(TableView* table);

  void setKeys(std::vector<std::string> keys);
  const std::vector<std::string>& keys() const { return keys_; }
  // Places the index along the table's right edge, over the table's parent.
  void follow();
  // The section of the key at `y` in this view's coordinates; -1 between keys.
  int sectionAt(double y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void jump(double y);
  double top() const;

  TableView* table_;
  std::vector<std::string> keys_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTSECTIONINDEXVIEW_H_
