#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYCELL_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYCELL_H_

#include <memory>

#include <QPointer>

#include "ui/TableViewCell.h"

class QKLAmusement;

namespace qkl {

class Button;
class ImageView;
class Label;
class View;

// One activity card of the list: the cover over the card's width (308 : 114), the name, the
// interest count, the time and a button telling the activity's state.
class QKLActivityCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLActivityCell";
  QKLActivityCell();

  void configCell(const QKLAmusement& activity);
  // The row height for the table's width.
  double cellHeightFittingSize(double width) const;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted, bool animated = false) override;

  Label* title() const { return title_; }
  Label* number() const { return number_; }
  Label* time() const { return time_; }
  View* dot() const { return dot_; }
  ImageView* timeImage() const { return timeImage_; }
  Button* joinBtn() const { return joinBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  View* wrapView_;
  ImageView* cover_;
  Label* title_;
  Label* number_;
  ImageView* intrerestImage_;
  View* dot_;
  Label* time_;
  ImageView* timeImage_;
  Button* joinBtn_;
  View* detailView_;
  QPointer<View> coverView_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYCELL_H_
