#ifndef QKL_COMMON_SCREENS_QKLDATAPICKERVIEW_H_
#define QKL_COMMON_SCREENS_QKLDATAPICKERVIEW_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DataPickerSelection.h"
#include "ui/View.h"

class QWidget;

namespace qkl {

class PickerToolbar;
class PickerView;
class QKLDatePickerViewController;

// A bottom sheet of wheels of text rows: it keeps the chosen text and position, and runs a
// block on "完成" and one on "取消". A tap on the dimmed area closes it without either block.
// Owns its sheet view.
// Main thread only.
class QKLDataPickerView {
 public:
  explicit QKLDataPickerView(double height = 200, std::vector<std::vector<std::string>> dataSource = {});
  ~QKLDataPickerView();

  QKLDataPickerView(const QKLDataPickerView&) = delete;
  QKLDataPickerView& operator=(const QKLDataPickerView&) = delete;

  double height() const { return height_; }
  bool isShow() const { return isShow_; }
  const std::vector<std::vector<std::string>>& dataSource() const { return selection_.dataSource(); }
  void setDataSource(std::vector<std::vector<std::string>> dataSource);
  const std::optional<std::string>& selecedContent() const { return selection_.selecedContent(); }
  void setSelecedContent(std::optional<std::string> content) { selection_.setSelecedContent(std::move(content)); }
  const std::optional<DataPickerSelection::Position>& selectedIndexPath() const { return selection_.selectedIndexPath(); }
  void setSelectedIndexPath(std::optional<DataPickerSelection::Position> path) { selection_.setSelectedIndexPath(path); }
  void setTouchedDoneButton(std::function<void()> block) { touchedDoneButton_ = std::move(block); }
  void setTouchedCancelButton(std::function<void()> block) { touchedCancelButton_ = std::move(block); }

  void show();
  void showWithcompletion(std::function<void()> completion);
  void dissmiss();
  void dissmissWithCompletion(std::function<void()> completion);

  void pickerDoneClicked();
  void pickerCancelClicked();

  View* containerView() const { return containerView_.data(); }
  PickerView* pickerView() const { return pickerView_; }
  PickerToolbar* toolbar() const { return toolbar_; }
  QKLDatePickerViewController* pickerViewController() const { return presenter_.get(); }

 private:
  double height_;
  bool isShow_ = false;
  DataPickerSelection selection_;
  // Normally owned here; a window that goes away with the sheet shown takes it along.
  QPointer<View> containerView_;
  PickerToolbar* toolbar_;
  PickerView* pickerView_;
  std::shared_ptr<QKLDatePickerViewController> presenter_;
  std::function<void()> touchedDoneButton_;
  std::function<void()> touchedCancelButton_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLDATAPICKERVIEW_H_
