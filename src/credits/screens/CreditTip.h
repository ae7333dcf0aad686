#ifndef QKL_CREDITS_SCREENS_CREDITTIP_H_
#define QKL_CREDITS_SCREENS_CREDITTIP_H_

#include <string>

#include <QWidget>

namespace qkl {

class ImageView;
class Label;

// The flower strip that announces credits a reply brought: the text beside a flower, fading in,
// staying and fading out over 1.5 s, 30 points above the middle of its host, and then gone. The
// tip ends with its animation however that ends, so an interrupted one leaves nothing behind.
// Main thread only.
class CreditTip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 1500;

  // A tip sized around `tip` (not shown).
  explicit CreditTip(const std::string& tip, QWidget* parent = nullptr);

  // Shows `tip` over whatever screen the key window shows, a screen presented over the root
  // included (the root's own view is hidden under it). Nothing without a key window.
  static CreditTip* showTip(const std::string& tip);

  // Shows `tip` over `host`; nothing without a host. Every call makes a tip of its own. Returns
  // the tip, which deletes itself when its animation stops.
  static CreditTip* showTip(const std::string& tip, QWidget* host);

  Label* titleLabel() const { return titleLabel_; }
  ImageView* iconView() const { return iconView_; }
  // The tip's opacity now (0 to 1).
  double opacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  Label* titleLabel_;
  ImageView* iconView_;
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_CREDITTIP_H_
