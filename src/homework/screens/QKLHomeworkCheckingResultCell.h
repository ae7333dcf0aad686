#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGRESULTCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGRESULTCELL_H_

#include "homework/QKLRefreshUIProtocol.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Label;

// One result of a reviewed homework: its caption and its value side by side.
// Main thread only.
class QKLHomeworkCheckingResultCell : public TableViewCell, public QKLRefreshUIProtocol {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLHomeworkCheckingResultCell";
  QKLHomeworkCheckingResultCell();

  // A QKLHomeworkCheckingResultModel.
  void refreshUIWithModel(const std::any& model) override;

  Label* titleLabel() const { return titleLabel_; }
  Label* detailLabel() const { return detailLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
  Label* detailLabel_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGRESULTCELL_H_
