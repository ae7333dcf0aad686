#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGADDITIONCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGADDITIONCELL_H_

#include "homework/QKLRefreshUIProtocol.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Label;

// The parent's note on a submitted homework ("补充：..."), over as many lines as it takes.
// Main thread only.
class QKLHomeworkCheckingAdditionCell : public TableViewCell, public QKLRefreshUIProtocol {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLHomeworkCheckingAdditionCell";
  QKLHomeworkCheckingAdditionCell();

  // A QKLHomeworkCheckingAdditionModel.
  void refreshUIWithModel(const std::any& model) override;
  Label* contentLabel() const { return contentLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* contentLabel_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGADDITIONCELL_H_
