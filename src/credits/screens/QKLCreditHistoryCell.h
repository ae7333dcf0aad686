#ifndef QKL_CREDITS_SCREENS_QKLCREDITHISTORYCELL_H_
#define QKL_CREDITS_SCREENS_QKLCREDITHISTORYCELL_H_

#include <memory>

#include "ui/TableViewCell.h"

class QKLCreditOperation;

namespace qkl {

class Label;

// One credit operation: what was done, when, and the credits it earned (green) or spent (red).
// Main thread only.
class QKLCreditHistoryCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLCreditHistoryCell";
  static constexpr double kRowHeight = 41;

  explicit QKLCreditHistoryCell(std::string identifier = kIdentifier);

  // Fills the row at `row` (odd rows are a little darker).
  void configCell(const QKLCreditOperation& operation, int row);

  Label* operation() const { return operation_; }
  Label* point() const { return point_; }
  Label* time() const { return time_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* operation_;
  Label* point_;
  Label* time_;
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_QKLCREDITHISTORYCELL_H_
