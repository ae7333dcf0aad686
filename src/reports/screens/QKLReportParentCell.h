#ifndef QKL_REPORTS_SCREENS_QKLREPORTPARENTCELL_H_
#define QKL_REPORTS_SCREENS_QKLREPORTPARENTCELL_H_

#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;

// One cell of a report grid: a subject's name with up to two icons and counts, and a line on its
// left edge that only the first cell of a grid row shows. The prototypes differ in the icon and
// value views they show: "NoneIconCell" none, "SingleIconCell" one, "DoubleIconCell" two.
// Main thread only.
class QKLReportParentCell : public View {
 public:
  static constexpr const char* kNoneIconCell = "NoneIconCell";
  static constexpr const char* kSingleIconCell = "SingleIconCell";
  static constexpr const char* kDoubleIconCell = "DoubleIconCell";

  explicit QKLReportParentCell(QWidget* parent = nullptr);

  // Switches to the prototype of `identifier` and clears what the previous item showed.
  void setReuseIdentifier(const std::string& identifier);
  const std::string& reuseIdentifier() const { return identifier_; }
  // Clears the texts and icons and shows the left separator.
  void prepareForReuse();

  Label* title() const { return title_; }
  View* leftSeparator() const { return leftSeparator_; }
  ImageView* icon1() const { return icon1_; }
  Label* label1() const { return label1_; }
  ImageView* icon2() const { return icon2_; }
  Label* label2() const { return label2_; }

 protected:
  void layoutSubviews() override;

 private:
  std::string identifier_ = kNoneIconCell;
  Label* title_;
  View* leftSeparator_;
  ImageView* icon1_;
  Label* label1_;
  ImageView* icon2_;
  Label* label2_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLREPORTPARENTCELL_H_
