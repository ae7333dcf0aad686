#ifndef QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "ui/DrawnText.h"
#include "ui/Image.h"
#include "ui/TableViewCell.h"

class QPaintEvent;
class VQCount;

namespace qkl {

class ImageLoad;

// The row of a conversation list and of the topic list: an icon, a title with its date on the
// right, and one line of detail under it; a badge under the date and a presence dot by the icon,
// which the messages tab sets from a row's unread record and keeps following its count key.
// The row is one widget: it draws its icon (loaded by address when it has one), texts, badge and
// dot itself. A screen reader reads the texts through the row (or the name its screen gives it)
// and hears the badge, or "新" for the dot, as the row's description.
// Main thread only.
class QKLSessionListTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "SessionListTableViewCell";

  explicit QKLSessionListTableViewCell(std::string identifier = kIdentifier);
  ~QKLSessionListTableViewCell() override;

  // A local picture; drops a load in progress.
  void setIcon(const Image& image);
  // Loads `url` through the shared image loader with `placeholder` shown meanwhile; a failed load
  // is logged and leaves the placeholder. A late picture never lands in a row reused since.
  void setIconURL(const std::string& url, const Image& placeholder = Image());
  const Image& icon() const { return icon_; }
  const std::string& iconURL() const { return iconURL_; }
  bool isLoadingIcon() const { return iconLoad_ != nullptr; }

  // `formats` colour ranges of the text (the red "[离线]" and "[草稿]" marks).
  void setTitle(const QString& text, QList<QTextLayout::FormatRange> formats = {});
  void setDetail(const QString& text, QList<QTextLayout::FormatRange> formats = {});
  void setDate(const QString& text);
  const DrawnText& title() const { return title_; }
  const DrawnText& detail() const { return detail_; }
  const DrawnText& date() const { return date_; }

  // The badge's text; empty while none is shown.
  QString badgeText() const { return badgeShown() ? badge_ : QString(); }
  bool isDotShown() const { return dotShown_; }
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
  // "0" (or an empty text) hides the badge.
  void setBadgeText(const QString& text);

  // Where each part is drawn, in the row's coordinates; the badge's place is empty while none is
  // shown.
  QRect iconRect() const;
  QRect titleRect() const;
  QRect detailRect() const;
  QRect dateRect() const;
  QRect badgeRect() const;
  QRect dotRect() const;

  QStringList drawnTexts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool badgeShown() const { return !badge_.isEmpty() && badge_ != QStringLiteral("0"); }
  void cancelIconLoad();
  void updateDescription();

  Image icon_;
  std::string iconURL_;
  std::unique_ptr<ImageLoad> iconLoad_;
  DrawnText title_;
  DrawnText detail_;
  DrawnText date_;
  QString badge_;
  double badgeTextWidth_ = 0;  // the badge text's advance, measured when it changes
  bool dotShown_ = false;
  Image dot_;
  std::string key_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSESSIONLISTTABLEVIEWCELL_H_
