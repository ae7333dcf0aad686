#ifndef QKL_COMMON_SCREENS_SCROLLATTACHMENT_H_
#define QKL_COMMON_SCREENS_SCROLLATTACHMENT_H_

#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace qkl {

class ScrollView;

// A pull-to-refresh or load-more control attached to a scroll view. Load-more triggers when a
// scroll ends within 2 points of the content's end while the finger is off and no load runs;
// pull-to-refresh triggers when a drag that pulled the content at least kPullDistance points
// down past its top is let go, and through trigger().
// Each triggers its one action handler and stays loading until its list calls stopAnimating().
// Lists switch load-more off while no more rows remain.
// Main thread only.
class ScrollAttachment : public QObject {
  Q_OBJECT

 public:
  enum class Kind { kPullToRefresh, kInfiniteScrolling };
  enum class State { kStopped, kTriggered, kLoading };
  static constexpr double kPullDistance = 60;

  // The scroll view's attachment of `kind`, made on first use; it lives with the scroll view.
  static ScrollAttachment* of(ScrollView* scrollView, Kind kind);

  void setActionHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  // Default: true. A switched-off attachment never triggers.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  State state() const { return state_; }
  void setTitle(const QString& title, State state) { titles_[state] = title; }
  QString title(State state) const;

  void trigger();
  void stopAnimating();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ScrollAttachment(ScrollView* scrollView, Kind kind);
  void scrolled();
  void dragEnded();

  ScrollView* scrollView_;
  const Kind kind_;
  std::function<void()> handler_;
  bool enabled_ = true;
  State state_ = State::kStopped;
  bool pulled_ = false;  // the drag under way pulled far enough
  std::map<State, QString> titles_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_SCROLLATTACHMENT_H_
