#ifndef QKL_CHAT_SCREENS_QKLGROUPINFOHEADER_H_
#define QKL_CHAT_SCREENS_QKLGROUPINFOHEADER_H_

#include "ui/View.h"

namespace qkl {

class Label;

// A header of the group information: the group's name and head count (`infoView`, the first
// section's), or a section's title (`sectionView`).
// Main thread only.
class QKLGroupInfoHeader : public View {
  Q_OBJECT

 public:
  static constexpr double kInfoHeight = 98;
  static constexpr double kSectionHeight = 54;

  explicit QKLGroupInfoHeader(bool info, QWidget* parent = nullptr);

  Label* classNameLabel() const { return classNameLabel_; }
  Label* stuNumberLabel() const { return stuNumberLabel_; }
  Label* sectionNameLabel() const { return sectionNameLabel_; }
  View* infoView() const { return infoView_; }
  View* sectionView() const { return sectionView_; }

 protected:
  void layoutSubviews() override;

 private:
  View* infoView_;
  View* sectionView_;
  Label* classNameLabel_;
  Label* stuNumberLabel_;
  Label* sectionNameLabel_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLGROUPINFOHEADER_H_
