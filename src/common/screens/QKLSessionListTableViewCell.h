#ifndef QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "ui/TableViewCell.h"

class VQCount;

namespace qkl {

class ImageView;
class Label;
class QKLBadgeView;
class View;

// The row of a conversation list and of the topic list: an icon, a title with its date on the
// right, and one line of detail under it; a badge under the date and a presence dot by the icon,
// which the messages tab sets from a row's unread record and keeps following its count key.
// Main thread only.
class QKLSessionListTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "SessionListTableViewCell";

  explicit QKLSessionListTableViewCell(std::string identifier = kIdentifier);

  ImageView* iconImageView() const { return iconImageView_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* detailLabel() const { return detailLabel_; }
  Label* dateLabel() const { return dateLabel_; }
  View* badgeViewBack() const { return badgeViewBack_; }
  ImageView* dotImage() const { return dotImage_; }
  QKLBadgeView* bageView() const { return bageView_; }
  const std::string& key() const { return key_; }
  void prepareForReuse() override;

  using Counts = std::shared_ptr<std::vector<std::shared_ptr<VQCount>>>;
  // Binds the cell to `key` (nothing for an empty one) and shows every list of `lists` whose first
  // record is of that key, or of the school notices while the key is the class notices' (whose
  // combined record, `totalNoticeCount`, is shown for both), until the cell is reused.
  void listenBadgeWithKey(const std::string& key, Signal<Counts> lists,
                          std::function<std::shared_ptr<VQCount>()> totalNoticeCount);
  // Shows the record's badge and dot, and its content and time when it has them.
  void updateBadgeWithCount(const std::shared_ptr<VQCount>& count);
  // "0" hides the badge.
  void setBadgeText(const QString& text);

 protected:
  void layoutSubviews() override;

 private:
  ImageView* iconImageView_;
  Label* titleLabel_;
  Label* detailLabel_;
  Label* dateLabel_;
  View* badgeViewBack_;
  ImageView* dotImage_;
  QKLBadgeView* bageView_;
  std::string key_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
