#ifndef QKL_CONTACTS_SCREENS_CALLPERSONCELL_H_
#define QKL_CONTACTS_SCREENS_CALLPERSONCELL_H_

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A recent call: whom, when ("HH:mm" today, "MM/dd" before), and the button that calls again.
// Main thread only.
class CallPersonCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "CallPersonCell";

  explicit CallPersonCell(std::string identifier = kIdentifier);

  Label* nameLabel() const { return nameLabel_; }
  Label* timeLabel() const { return timeLabel_; }
  Button* callButton() const { return callButton_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_;
  Label* timeLabel_;
  Button* callButton_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CALLPERSONCELL_H_
