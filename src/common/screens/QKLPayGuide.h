#ifndef QKL_COMMON_SCREENS_QKLPAYGUIDE_H_
#define QKL_COMMON_SCREENS_QKLPAYGUIDE_H_

#include <QPointer>
#include <QString>
#include <functional>

#include "ui/View.h"

namespace qkl {

class Button;
class Label;

// What a list shows instead of its content while the paid school-home service is not opened: a
// title, a subtitle and a buy button whose action the list supplies. Added to a table (or any
// view) it covers the host's full width and its visible height, following its size.
// Main thread only.
class QKLPayGuide : public View {
  Q_OBJECT

 public:
  static constexpr const char* kBuyTitle = "立即开通";

  // A guide with the texts and the action; `buyBlock` may be empty (the button then does nothing).
  static QKLPayGuide* initWithTitle(const QString& title, const QString& subTitle, std::function<void()> buyBlock);

  Label* titleLable() const { return titleLable_; }
  Label* subTitleLable() const { return subTitleLable_; }
  Button* buyButton() const { return buyButton_; }

  void gotoBuy();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void layoutSubviews() override;

 private:
  QKLPayGuide();
  void fitToHost();

  Label* titleLable_;
  Label* subTitleLable_;
  Button* buyButton_;
  std::function<void()> buyBlock_;
  QPointer<QWidget> host_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLPAYGUIDE_H_
