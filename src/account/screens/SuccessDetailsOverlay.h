#ifndef QKL_ACCOUNT_SCREENS_SUCCESSDETAILSOVERLAY_H_
#define QKL_ACCOUNT_SCREENS_SUCCESSDETAILSOVERLAY_H_

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

#include "ui/View.h"

namespace qkl {

class Label;

// A success that the user must have time to read: a check mark, a bold label and a block of
// details beneath it, centred over the key window's root screen for at least kMinimumShowTime,
// then removed. Without a window it is made but shown nowhere, and still hides on time.
// Main thread only.
class SuccessDetailsOverlay : public View {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kMinimumShowTime{3};

  // Hides any other overlay first; `hidden` runs once this one has gone.
  static void show(const QString& label, const QString& details, std::function<void()> hidden);
  // The overlay on show, while it is up.
  static SuccessDetailsOverlay* current();

  Label* label() const { return label_; }
  Label* details() const { return details_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SuccessDetailsOverlay(QWidget* host, const QString& label, const QString& details);
  void place();

  QPointer<Label> label_;
  QPointer<Label> details_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_SUCCESSDETAILSOVERLAY_H_
