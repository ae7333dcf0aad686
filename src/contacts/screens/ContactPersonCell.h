#ifndef QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_
#define QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "ui/AccessibleLinks.h"
#include "ui/DrawnText.h"
#include "ui/Image.h"
#include "ui/TableViewCell.h"

class QMouseEvent;
class QPaintEvent;

namespace qkl {

// A person of the person list: the name, and either the call icon (a number is known) or the
// note saying that none is. The row is one widget: it draws the name, the note and the icon
// itself, a tap on the icon (or within 10 points of it) calls, and a screen reader reads the
// texts through the row and finds the call as the row's "打电话" link. Main thread only.
class ContactPersonCell : public TableViewCell, public AccessibleLinks {
 public:
  static constexpr const char* kIdentifier = "ContactPersonCell";
  static constexpr const char* kNoNumber = "未留电话";
  static constexpr const char* kCall = "打电话";

  explicit ContactPersonCell(std::string identifier = kIdentifier);

  void setName(const std::string& name);
  const QString& name() const { return name_.text(); }
  // Shows the call icon, tapped to run `call`, when `callable`; else the note "未留电话".
  void setCallable(bool callable, std::function<void()> call = {});
  bool isCallable() const { return callable_; }
  // Where the icon is drawn, and where a tap reaches it (10 points around it).
  QRect callRect() const;
  QRect callHitRect() const;
  void prepareForReuse() override;

  QStringList drawnTexts() const override;
  int accessibleLinkCount() const override { return callable_ ? 1 : 0; }
  QString accessibleLinkText(int) const override { return QString::fromUtf8(kCall); }
  void activateAccessibleLink(int) override { call(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect nameRect() const;
  QRect noteRect() const;
  void call();

  DrawnText name_;
  DrawnText note_;
  Image callIcon_;
  bool callable_ = false;
  bool callPressed_ = false;
  std::function<void()> call_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_
