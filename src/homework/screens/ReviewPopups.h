#ifndef QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_
#define QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_

#include <functional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace qkl {

class Button;
class PopRadioButton;
class TextField;

// A card over a dark mask that covers the whole window; tapping outside the card or its cancel
// button closes it. Main thread only.
class ReviewPopup : public View {
  Q_OBJECT

 public:
  // Shows the popup over `window`'s whole area.
  void presentOver(QWidget* window);
  void dismiss();
  View* card() const { return card_; }

 protected:
  explicit ReviewPopup(double cardHeight);
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  View* card_;
  double cardHeight_;
};

// The adoption popup: a rating of one to five stars (five at first), a comment of at most 30
// UTF-16 units, cut at character boundaries, and whether the parent wants the same tutor again.
class QKLHomeworkCheckingAdoptController : public ReviewPopup {
  Q_OBJECT

 public:
  static constexpr int kCommentLimit = 30;
  using ConfirmHandler = std::function<void(int32_t rank, const std::string& comment, bool iWantU)>;

  QKLHomeworkCheckingAdoptController();
  void setConfirmHandler(ConfirmHandler handler) { confirmHandler_ = std::move(handler); }

  int32_t rank() const { return rank_; }
  void setRank(int32_t rank);
  TextField* commentField() const { return comment_; }
  PopRadioButton* wantButton() const { return want_; }
  Button* confirmButton() const { return confirm_; }
  const std::vector<Button*>& stars() const { return stars_; }

 protected:
  void layoutSubviews() override;

 private:
  int32_t rank_ = 5;
  std::vector<Button*> stars_;
  TextField* comment_;
  PopRadioButton* want_;
  Button* cancel_;
  Button* confirm_;
  ConfirmHandler confirmHandler_;
};

// The refusal popup: one radio button per offered reason; "确定拒绝" stays disabled until a reason
// is chosen.
class QKLHomeworkCheckingRefuseController : public ReviewPopup {
  Q_OBJECT

 public:
  explicit QKLHomeworkCheckingRefuseController(std::vector<std::string> reasons);
  void setConfirmHandler(std::function<void(const std::string& reason)> handler) { confirmHandler_ = std::move(handler); }

  const std::vector<PopRadioButton*>& reasonButtons() const { return buttons_; }
  Button* confirmButton() const { return confirm_; }

 protected:
  void layoutSubviews() override;

 private:
  const std::vector<std::string> reasons_;
  std::vector<PopRadioButton*> buttons_;
  int chosen_ = -1;
  Button* cancel_;
  Button* confirm_;
  std::function<void(const std::string&)> confirmHandler_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_
