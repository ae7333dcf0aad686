#ifndef QKL_COMMON_SCREENS_QKLICONVALUE1CELL_H_
#define QKL_COMMON_SCREENS_QKLICONVALUE1CELL_H_

#include <QString>
#include <string>

#include "common/ProfileCountSource.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A plugin entry of the profile: icon, title, and either a number badge, a text badge or a red
// dot, following the unread counts of its count key.
//
// One follower per cell: listenBadgeWithKey() ends the follower of the previous call, and reuse
// ends it too, so a reused cell follows only its new row's key.
// Main thread only.
class QKLIconValue1Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLIconValue1Cell(std::string reuseIdentifier = "QKLIconValue1Cell", QWidget* parent = nullptr);

  View* badgeViewBack() const { return badgeViewBack_; }
  QKLBadgeView* bageView() const { return bageView_; }
  ImageView* dotImage() const { return dotImage_; }
  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }
  const std::string& key() const { return key_; }

  // Follows `source`'s profile counts for `key` (nothing for an empty key): each list whose
  // first record has this key is applied with updateBadgeWithCount().
  void listenBadgeWithKey(const std::string& key, const ProfileCountSource& source);
  // Applies the first stored count of the cell's key, when there is one.
  void updateBadge(const ProfileCountSource& source);
  void updateBadgeWithCount(const VQCount& count);
  // Sets the badge text on the next turn of the main loop, when it differs from the one shown
  // and the cell still shows the same row. May be called from any thread.
  void setBadgeText(const QString& text);

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  View* badgeViewBack_;
  QKLBadgeView* bageView_;
  ImageView* dotImage_;
  ImageView* icon_;
  Label* title_;
  std::string key_;
  Disposable follower_;
  // Counts the rows shown, so a badge text meant for an earlier row is dropped.
  uint64_t generation_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLICONVALUE1CELL_H_
