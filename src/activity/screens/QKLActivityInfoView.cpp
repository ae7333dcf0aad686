#include "activity/screens/QKLActivityInfoView.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <cstdio>

#include "activity/ActivityTimes.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

constexpr double kSummaryFont = 14;
constexpr double kLineSpacing = 6;
constexpr int kFoldedLines = 3;

// "12 条动态" with the leading count in the 18-point font.
void setCount(Label* label, long long count, const char* rest) {
  const QString number = QString::number(count);
  label->setText(number + QString::fromUtf8(rest));
  QTextLayout::FormatRange range;
  range.start = 0;
  range.length = static_cast<int>(number.size());
  range.format.setFont(systemFont(18));
  label->setFormats({range});
}

int lineCount(const QString& text, double width) {
  if (text.isEmpty() || width <= 0) return 0;
  QTextLayout layout(text, systemFont(kSummaryFont));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

double lineHeight() { return std::ceil(QFontMetricsF(systemFont(kSummaryFont)).height()); }

}  // namespace

QKLActivityInfoView::QKLActivityInfoView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  cover_ = new ImageView(this);
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xDDEFE0));
  title_ = new Label(this);
  title_->setTextFont(boldSystemFont(18));
  title_->setTextColor(colorWithRGB(0x333333));
  summary_ = new Label(this);
  summary_->setTextFont(systemFont(kSummaryFont));
  summary_->setTextColor(QColor::fromRgbF(0.3258f, 0.3258f, 0.3258f));
  summary_->setLineSpacing(kLineSpacing);
  summary_->setLineBreakMode(LineBreakMode::kCharWrap);
  summary_->setNumberOfLines(kFoldedLines);
  unfoldBtn_ = new Button(this);
  unfoldBtn_->setTitle("展开全文");
  unfoldBtn_->setTitle("收起", ControlState::kSelected);
  unfoldBtn_->setTitleFont(systemFont(13));
  unfoldBtn_->setTitleColor(colorWithRGB(0x39B54A));
  unfoldBtn_->setAccessibleName("展开全文");
  unfoldBtn_->setTapAction([this] { unfoldBtnAction(); });
  auto small = [this](double size, uint32_t color) {
    auto* label = new Label(this);
    label->setTextFont(systemFont(size));
    label->setTextColor(colorWithRGB(color));
    label->setTextAlignment(Qt::AlignCenter);
    return label;
  };
  joinInfo_ = small(12, 0x666666);
  likeInfo_ = small(12, 0x666666);
  commentInfo_ = small(12, 0x666666);
  firstLabel_ = small(12, 0x999999);
  firstLabel_->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  secondLabel_ = small(12, 0xFF8A65);
  secondLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto tab = [this](const char* text) {
    auto* button = new Button(this);
    button->setTitle(text);
    button->setTitleFont(systemFont(15));
    button->setTitleColor(colorWithRGB(0x666666));
    button->setTitleColor(colorWithRGB(0x39B54A), ControlState::kSelected);
    button->setAccessibleName(QString::fromUtf8(text));
    return button;
  };
  originBtn_ = tab("最新");
  hotBtn_ = tab("最热");
  originBtn_->setSelected(true);
  originBtn_->setTapAction([this] { origionBtnAction(); });
  hotBtn_->setTapAction([this] { hotBtnAction(); });
  originBottomLine_ = new View(this);
  originBottomLine_->setBackgroundColor(colorWithRGB(0x39B54A));
  hotBottomLine_ = new View(this);
  hotBottomLine_->setBackgroundColor(colorWithRGB(0x39B54A));
  hotBottomLine_->hide();
}

void QKLActivityInfoView::update(const QKLAmusement& activity) {
  if (activity.photoURL()) {
    cover_->setImageURL(*activity.photoURL());
  }
  title_->setText(activity.actName().value_or("").empty() ? std::string("未知") : *activity.actName());
  if (activity.content() && !activity.content()->text().value_or("").empty()) summary_->setText(*activity.content()->text());
  setCount(joinInfo_, static_cast<long long>(activity.useCount()), " 条动态");
  setCount(likeInfo_, static_cast<long long>(activity.likeCount()), " 次点赞");
  setCount(commentInfo_, static_cast<long long>(activity.commentCount()), " 条评论");
  char interest[64];
  std::snprintf(interest, sizeof interest, "%d人感兴趣", activity.viewCount());
  firstLabel_->setText(std::string(interest));
  firstLabel_->show();
  const ActivityTimeState state = activityTimeState(activity.startTime(), activity.endTime(), activity.curSeverTimeStamp());
  secondLabel_->setVisible(state.showsTime);
  secondLabel_->setText(state.timeText);
  setNeedsLayout();
}

bool QKLActivityInfoView::unfolded() const { return unfoldBtn_->isSelected(); }

double QKLActivityInfoView::summaryHeight(double width, bool all) const {
  int lines = lineCount(summary_->text(), width);
  if (!all) lines = std::min(lines, kFoldedLines);
  if (lines == 0) return 0;
  return lines * lineHeight() + (lines - 1) * kLineSpacing;
}

bool QKLActivityInfoView::needsUnfold(double width) const { return lineCount(summary_->text(), width - 18) > kFoldedLines; }

double QKLActivityInfoView::heightFittingWidth(double width) const {
  const double cover = std::ceil(width * 114 / 308);
  const double text = summaryHeight(width - 18, unfolded());
  const double unfoldRow = needsUnfold(width) ? 26 : 0;
  return cover + 12 + 20 + 9 + text + unfoldRow + 9 + 44 + 44;
}

void QKLActivityInfoView::layoutSubviews() {
  const double width = this->width();
  const double cover = std::ceil(width * 114 / 308);
  cover_->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(cover));
  double y = cover + 12;
  title_->setGeometry(9, static_cast<int>(y), static_cast<int>(width - 18), 22);
  y += 20 + 9;
  summary_->setNumberOfLines(unfolded() ? 0 : kFoldedLines);
  const double text = summaryHeight(width - 18, unfolded());
  summary_->setGeometry(9, static_cast<int>(y), static_cast<int>(width - 18), static_cast<int>(text + 2));
  y += text;
  const bool unfold = needsUnfold(width);
  unfoldBtn_->setVisible(unfold);
  if (unfold) {
    unfoldBtn_->setGeometry(9, static_cast<int>(y + 2), 80, 22);
    y += 26;
  }
  y += 9;
  const double third = width / 3;
  joinInfo_->setGeometry(0, static_cast<int>(y), static_cast<int>(third), 24);
  likeInfo_->setGeometry(static_cast<int>(third), static_cast<int>(y), static_cast<int>(third), 24);
  commentInfo_->setGeometry(static_cast<int>(2 * third), static_cast<int>(y), static_cast<int>(third), 24);
  firstLabel_->setGeometry(9, static_cast<int>(y + 24), static_cast<int>(width / 2 - 9), 20);
  secondLabel_->setGeometry(static_cast<int>(width / 2), static_cast<int>(y + 24), static_cast<int>(width / 2 - 9), 20);
  y += 44;
  originBtn_->setGeometry(0, static_cast<int>(y), static_cast<int>(width / 2), 42);
  hotBtn_->setGeometry(static_cast<int>(width / 2), static_cast<int>(y), static_cast<int>(width / 2), 42);
  originBottomLine_->setGeometry(static_cast<int>(width / 4 - 20), static_cast<int>(y + 41), 40, 2);
  hotBottomLine_->setGeometry(static_cast<int>(3 * width / 4 - 20), static_cast<int>(y + 41), 40, 2);
}

void QKLActivityInfoView::unfoldBtnAction() {
  unfoldBtn_->setSelected(!unfoldBtn_->isSelected());
  if (unfolded()) {
    setArrowUp();
  } else {
    setArrowDown();
  }
  setNeedsLayout();
  if (unflodStatusChanged_) unflodStatusChanged_(unfolded());
}

void QKLActivityInfoView::setArrowUp() { unfoldBtn_->setAccessibleName("收起"); }
void QKLActivityInfoView::setArrowDown() { unfoldBtn_->setAccessibleName("展开全文"); }

void QKLActivityInfoView::origionBtnAction() {
  originBtn_->setSelected(true);
  hotBtn_->setSelected(false);
  originBottomLine_->show();
  hotBottomLine_->hide();
  if (switchedToNewFeeds_) switchedToNewFeeds_();
}

void QKLActivityInfoView::hotBtnAction() {
  originBtn_->setSelected(false);
  hotBtn_->setSelected(true);
  originBottomLine_->hide();
  hotBottomLine_->show();
  if (switchedToHotFeeds_) switchedToHotFeeds_();
}

}  // namespace qkl
