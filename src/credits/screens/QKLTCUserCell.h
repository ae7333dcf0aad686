#ifndef QKL_CREDITS_SCREENS_QKLTCUSERCELL_H_
#define QKL_CREDITS_SCREENS_QKLTCUSERCELL_H_

#include <memory>
#include <vector>

#include "credits/QKLTopCreditsViewModel.h"
#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;
class View;

// One teacher of the weekly ranking: the medal with the place on it, the avatar, the name, the
// credits and up to three titles in small frames. Main thread only.
class QKLTCUserCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "UserCell";
  static constexpr int kMarks = 3;
  static constexpr double kRowHeight = 60;

  explicit QKLTCUserCell(std::string identifier = kIdentifier);

  // Fills the row `row` of `list`.
  void configCell(const QKLTopCreditsViewModel::TopList& list, size_t row);
  void prepareForReuse() override;

  ImageView* badge() const { return badge_; }
  Label* badgeNumer() const { return badgeNumer_; }
  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }
  Label* creditPoint() const { return creditPoint_; }
  const std::vector<Label*>& marks() const { return marks_; }
  const std::vector<View*>& markBorders() const { return markBorders_; }

 protected:
  void layoutSubviews() override;

 private:
  ImageView* badge_;
  Label* badgeNumer_;
  ImageView* icon_;
  Label* title_;
  Label* creditPoint_;
  std::vector<Label*> marks_;
  std::vector<View*> markBorders_;
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_QKLTCUSERCELL_H_
