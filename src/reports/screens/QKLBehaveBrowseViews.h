#ifndef QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWS_H_
#define QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWS_H_

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/reports/ReportsTypes.h"
#include "reports/BehaveCommentsLayout.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;
class QKLReportParentCell;

// A pupil's report head: seat and name (or the report's title), the totals of the two leading
// kinds of mark with their icons, and the number of teacher comments. Tapping it calls onTouched.
class QKLBehaveCollectionHeader : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLBehaveCollectionHeader";
  explicit QKLBehaveCollectionHeader(QWidget* parent = nullptr);

  Label* firstLabel() const { return firstLabel_; }
  Label* secondLabel() const { return secondLabel_; }
  ImageView* firstIcon() const { return firstIcon_; }
  Label* numberLabel1() const { return numberLabel1_; }
  ImageView* secondIcon() const { return secondIcon_; }
  Label* numberLabel2() const { return numberLabel2_; }
  View* bottomSperator() const { return bottomSperator_; }
  Label* aggregatedLabel() const { return aggregatedLabel_; }
  Label* totalComment() const { return totalComment_; }
  View* totalCommentBubble() const { return totalCommentBubble_; }
  // The seat label's text; the name moves right of it while it shows one.
  void setFirstLabelText(const QString& text);
  double buttonLeading() const { return buttonLeading_; }

  int section = 0;
  std::function<void(int section)> onTouched;
  void buttonAction();

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Label* firstLabel_;
  Label* secondLabel_;
  ImageView* firstIcon_;
  Label* numberLabel1_;
  ImageView* secondIcon_;
  Label* numberLabel2_;
  View* bottomSperator_;
  Label* aggregatedLabel_;
  Label* totalComment_;
  View* totalCommentBubble_;
  double buttonLeading_ = 0;
};

// The teacher comments under an expanded report, drawn from the same layout that gives its
// height, so the drawing always fits.
class QKLBehaveCollectionFooter : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLBehaveCollectionFooter";
  using Comments = std::vector<std::shared_ptr<QKLPerformanceReportComment>>;
  explicit QKLBehaveCollectionFooter(QWidget* parent = nullptr);

  void setComments(std::shared_ptr<Comments> comments);
  const std::shared_ptr<Comments>& comments() const { return comments_; }
  static double heightForComments(const Comments* comments, double width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<Comments> comments_;
  // The layout drawn, kept until the comments or the width change.
  std::optional<BehaveCommentsLayout> layout_;
  int layoutWidth_ = 0;
};

// The icons of the marks above the grid.
class QKLBehaveLegendView : public View {
 public:
  explicit QKLBehaveLegendView(QWidget* parent = nullptr);
  ImageView* greatImageView() const { return greatImageView_; }
  ImageView* normalImageView() const { return normalImageView_; }
  ImageView* badImageView() const { return badImageView_; }
  View* legendsBackground() const { return legendsBackground_; }

 protected:
  void layoutSubviews() override;

 private:
  View* legendsBackground_;
  ImageView* greatImageView_;
  ImageView* normalImageView_;
  ImageView* badImageView_;
  std::vector<Label*> captions_;
};

// One row of the report grid: up to `columns` cells side by side.
class QKLBehaveGridRowCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLBehaveGridRowCell";
  explicit QKLBehaveGridRowCell(QWidget* parent = nullptr);
  // Makes `count` cells of `width` each (the others hidden) and answers them.
  const std::vector<QKLReportParentCell*>& cellsFor(int count, double width);

 protected:
  void layoutSubviews() override;

 private:
  std::vector<QKLReportParentCell*> cells_;
  std::vector<QKLReportParentCell*> shown_;
  double cellWidth_ = 0;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWS_H_
