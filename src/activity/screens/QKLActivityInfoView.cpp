/*
 * Lays out and paints the header above an activity's posts. update() copies an activity into the
 * DrawnText members, layoutSubviews() turns the width into frames, and paintEvent() and the mouse
 * handlers work from those frames, so a change of text or fold state has to be followed by
 * setNeedsLayout(). The fold state and the chosen tab are kept only in the buttons' selected
 * flags. heightFittingWidth() repeats the layout's sums without touching a frame, so the two must
 * change together.
 */
#include "activity/screens/QKLActivityInfoView.h"

#include <QMouseEvent>

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include <cmath>
#include <cstdio>

#include "activity/ActivityTimes.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/circle/CircleTypes.h"
#include "foundation/Log.h"
#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "common/screens/QKLLinkedText.h"
#include "ui/Fonts.h"
#include "ui/ImageLoader.h"

namespace qkl {
namespace {

constexpr double kSummaryFont = 14;
constexpr double kLineSpacing = 6;
constexpr int kFoldedLines = 3;
// The row of the unfold button under a text cut at three lines.
constexpr double kUnfoldRowHeight = 21;

// "12 条动态" with the leading count in the 18-point font.
void setCount(DrawnText& text, long long count, const char* rest) {
  // The larger font covers the digits alone, so the range is as long as the number's string: for
  // 12 it starts at 0 and is 2 long.
  const QString number = QString::number(count);
  text.setText(number + QString::fromUtf8(rest));
  QTextLayout::FormatRange range;
  range.start = 0;
  range.length = static_cast<int>(number.size());
  range.format.setFont(systemFont(18));
  text.setFormats({range});
}

// Counts lines by laying the whole text out at `width`, with no three-line limit. The font and the
// break-anywhere wrapping have to match what the constructor gives summary_, or the heights and
// the fold decision would differ from what is drawn. Empty text or a width of zero or less gives
// 0, which summaryHeight() turns into no height.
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

// Rounded up per line, as the cover's height is, so y in layoutSubviews() stays a whole number and
// casting it to int cuts nothing off.
double lineHeight() { return std::ceil(QFontMetricsF(systemFont(kSummaryFont)).height()); }

}  // namespace

QKLActivityInfoView::QKLActivityInfoView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  setAccessibleRole(this, QAccessible::Grouping);
  title_.setFont(boldSystemFont(18));
  title_.setColor(colorWithRGB(0x333333));
  summary_.setFont(systemFont(kSummaryFont));
  summary_.setColor(QColor::fromRgbF(0.3258f, 0.3258f, 0.3258f));
  summary_.setLineSpacing(kLineSpacing);
  summary_.setLineBreakMode(LineBreakMode::kCharWrap);
  summary_.setNumberOfLines(kFoldedLines);
  unfoldBtn_ = new Button(this);
  unfoldBtn_->setTitle("展开全文");
  unfoldBtn_->setTitle("收起", ControlState::kSelected);
  unfoldBtn_->setTitleFont(systemFont(13));
  unfoldBtn_->setTitleColor(colorWithRGB(0x39B54A));
  unfoldBtn_->setAccessibleName("展开全文");
  unfoldBtn_->setTapAction([this] { unfoldBtnAction(); });
  auto small = [](DrawnText& text, double size, uint32_t color, Qt::Alignment alignment) {
    text.setFont(systemFont(size));
    text.setColor(colorWithRGB(color));
    text.setAlignment(alignment);
  };
  small(joinInfo_, 12, 0x666666, Qt::AlignCenter);
  small(likeInfo_, 12, 0x666666, Qt::AlignCenter);
  small(commentInfo_, 12, 0x666666, Qt::AlignCenter);
  small(firstLabel_, 12, 0x999999, Qt::AlignLeft | Qt::AlignVCenter);
  small(secondLabel_, 12, 0xFF8A65, Qt::AlignRight | Qt::AlignVCenter);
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
}

// Defined here because the header only forward-declares ImageLoad, and destroying coverLoad_ needs
// the whole type.
QKLActivityInfoView::~QKLActivityInfoView() = default;

void QKLActivityInfoView::update(const QKLAmusement& activity) {
  if (activity.photoURL()) loadCover(*activity.photoURL());
  // A missing name and an empty one both read 未知; the dereference is reached only when there is a
  // name.
  title_.setText(QString::fromStdString(activity.actName().value_or("").empty() ? std::string("未知") : *activity.actName()));
  if (activity.content() && !activity.content()->text().value_or("").empty()) {
    const std::string& text = *activity.content()->text();
    summary_.setText(QString::fromStdString(text));
    // The links are found in the text as it reads: the ones stored with it are not followed.
    auto found = linkTextWithString(text);
    auto links = detectLinks(*found);
    if (links && !links->empty()) found->setLinks(std::move(links));
    summaryLinks_ = labelLinks(*found);
    // This is an index into the links just replaced, so it must not outlive them.
    pressedLink_.reset();
    summary_.setFormats(labelLinkFormats(summaryLinks_, pressedLink_, appLinkColor(), appLinkColor(), false));
  }
  setCount(joinInfo_, static_cast<long long>(activity.useCount()), " 条动态");
  setCount(likeInfo_, static_cast<long long>(activity.likeCount()), " 次点赞");
  setCount(commentInfo_, static_cast<long long>(activity.commentCount()), " 条评论");
  char interest[64];
  std::snprintf(interest, sizeof interest, "%d人感兴趣", activity.viewCount());
  firstLabel_.setText(QString::fromUtf8(interest));
  // showsTime_ has to be set before drawnTexts() builds the accessible name below, as it decides
  // whether the time is read out.
  const ActivityTimeState state = activityTimeState(activity.startTime(), activity.endTime(), activity.curSeverTimeStamp());
  showsTime_ = state.showsTime;
  secondLabel_.setText(QString::fromStdString(state.timeText));
  setAccessibleName(drawnTexts().join(QLatin1Char(' ')));
  // Qualified because update(const QKLAmusement&) hides the widget's own update().
  QWidget::update();
  setNeedsLayout();
}

// The index runs from 0 to accessibleLinkCount() - 1; at() throws for others, a negative one
// included, since the cast makes it huge.
QString QKLActivityInfoView::accessibleLinkText(int index) const {
  const LabelLink& link = summaryLinks_.at(static_cast<size_t>(index));
  return summary_.text().mid(link.location, link.length);
}

void QKLActivityInfoView::activateAccessibleLink(int index) {
  openLabelLink(summaryLinks_.at(static_cast<size_t>(index)), {});
}

bool QKLActivityInfoView::openSummaryLinkAt(const QPointF& point) {
  if (!summaryFrame_.contains(point.toPoint())) return false;
  // The character is looked up in the summary's own coordinates, so the frame's corner is taken
  // off: with the frame at (9, 160), a tap at (30, 170) asks for the character at (21, 10).
  const auto index = labelLinkIndexAt(
      summaryLinks_, summary_.characterIndexAt(point - QPointF(summaryFrame_.topLeft()), QSizeF(summaryFrame_.size())));
  if (!index) return false;
  openLabelLink(summaryLinks_[*index], {});
  return true;
}

// A press on a link only marks and repaints it; the link opens on release. Presses elsewhere, or
// with another mouse button, go on to View.
void QKLActivityInfoView::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->button() == Qt::LeftButton && summaryFrame_.contains(at.toPoint())) {
    pressedLink_ = labelLinkIndexAt(summaryLinks_,
                                    summary_.characterIndexAt(at - QPointF(summaryFrame_.topLeft()), QSizeF(summaryFrame_.size())));
    if (pressedLink_) {
      summary_.setFormats(labelLinkFormats(summaryLinks_, pressedLink_, appLinkColor(), appLinkColor(), false));
      QWidget::update(summaryFrame_);
      event->accept();
      return;
    }
  }
  View::mousePressEvent(event);
}

// Acts only after a press that marked a link. The mark is cleared first and the release point
// tested afresh, so a press dragged off the links opens nothing.
void QKLActivityInfoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressedLink_) {
    pressedLink_.reset();
    summary_.setFormats(labelLinkFormats(summaryLinks_, pressedLink_, appLinkColor(), appLinkColor(), false));
    QWidget::update(summaryFrame_);
    event->accept();
    // Last: the link may open a screen.
    openSummaryLinkAt(event->position());
    return;
  }
  View::mouseReleaseEvent(event);
}

QStringList QKLActivityInfoView::drawnTexts() const {
  QStringList texts{title_.text(), summary_.text(), joinInfo_.text(), likeInfo_.text(), commentInfo_.text(), firstLabel_.text()};
  if (showsTime_) texts.push_back(secondLabel_.text());
  return texts;
}

// As an image view shows a picture by URL: nothing until it comes, the load dropped when the
// header goes or shows another.
void QKLActivityInfoView::loadCover(const std::string& url) {
  // The same URL is left alone while its load runs or its picture is here. After a failure neither
  // holds, so the next update() tries again.
  if (url == coverURL_ && (coverLoad_ || !cover_.isNull())) return;
  coverLoad_.reset();
  cover_ = Image();
  coverURL_ = url;
  QWidget::update(coverFrame_);
  auto loader = ImageLoader::shared();
  if (!loader) return;
  // Turns null when the view is destroyed, so a late completion stops at its check instead of
  // touching freed members.
  QPointer<QKLActivityInfoView> self(this);
  // The flag tells a completion that ran inside load() (a memory hit) from a later one.
  auto done = std::make_shared<bool>(false);
  auto load = loader->load(url, [self, done](const QImage& image, const std::optional<Error>& error) {
    *done = true;
    if (!self) return;
    if (!image.isNull()) {
      self->cover_ = Image::fromImage(image);
      self->QWidget::update(self->coverFrame_);
    } else if (error) {
      QKL_LOG_WARNING("url:{} - error:{}", self->coverURL_, error->reason);
    }
    self->coverLoad_.reset();
  });
  // Kept only while unfinished: a completion inside load() has already cleared coverLoad_, and
  // storing the handle after that would make the check at the top take it for a running load.
  if (!*done) coverLoad_ = std::move(load);
}

bool QKLActivityInfoView::unfolded() const { return unfoldBtn_->isSelected(); }

// `all` lifts the three-line cap. Spacing lies between lines only: with a line height of 17, five
// lines take 5 * 17 + 4 * 6 = 109 unfolded and 3 * 17 + 2 * 6 = 63 folded.
double QKLActivityInfoView::summaryHeight(double width, bool all) const {
  int lines = lineCount(summary_.text(), width);
  if (!all) lines = std::min(lines, kFoldedLines);
  if (lines == 0) return 0;
  return lines * lineHeight() + (lines - 1) * kLineSpacing;
}

// Measures the whole text whatever the fold state, so the button stays after unfolding and can
// fold the text again. The 18 is the 9-point margin on both sides.
bool QKLActivityInfoView::needsUnfold(double width) const { return lineCount(summary_.text(), width - 18) > kFoldedLines; }

// Adds the same steps as layoutSubviews(). At a width of 308 with no text that is 114 for the
// cover, 12 + 20 + 9 around the title, 9 of gap, 44 for the counts with the line under them and 44
// for the tabs: 252.
double QKLActivityInfoView::heightFittingWidth(double width) const {
  const double cover = std::ceil(width * 114 / 308);
  const double text = summaryHeight(width - 18, unfolded());
  const double unfoldRow = needsUnfold(width) ? kUnfoldRowHeight : 0;
  return cover + 12 + 20 + 9 + text + unfoldRow + 9 + 44 + 44;
}

void QKLActivityInfoView::layoutSubviews() {
  const double width = this->width();
  const double cover = std::ceil(width * 114 / 308);
  coverFrame_ = QRect(0, 0, static_cast<int>(width), static_cast<int>(cover));
  double y = cover + 12;
  titleFrame_ = QRect(9, static_cast<int>(y), static_cast<int>(width - 18), 22);
  y += 20 + 9;
  summary_.setNumberOfLines(unfolded() ? 0 : kFoldedLines);
  const double text = summaryHeight(width - 18, unfolded());
  // The frame is 2 taller than the measured text, but y moves on by the text alone, which is why
  // heightFittingWidth() has no such 2.
  summaryFrame_ = QRect(9, static_cast<int>(y), static_cast<int>(width - 18), static_cast<int>(text + 2));
  y += text;
  const bool unfold = needsUnfold(width);
  unfoldBtn_->setVisible(unfold);
  if (unfold) {
    unfoldBtn_->setGeometry(9, static_cast<int>(y), 80, static_cast<int>(kUnfoldRowHeight));
    y += kUnfoldRowHeight;
  }
  y += 9;
  const double third = width / 3;
  joinFrame_ = QRect(0, static_cast<int>(y), static_cast<int>(third), 24);
  likeFrame_ = QRect(static_cast<int>(third), static_cast<int>(y), static_cast<int>(third), 24);
  commentFrame_ = QRect(static_cast<int>(2 * third), static_cast<int>(y), static_cast<int>(third), 24);
  firstFrame_ = QRect(9, static_cast<int>(y + 24), static_cast<int>(width / 2 - 9), 20);
  secondFrame_ = QRect(static_cast<int>(width / 2), static_cast<int>(y + 24), static_cast<int>(width / 2 - 9), 20);
  y += 44;
  originBtn_->setGeometry(0, static_cast<int>(y), static_cast<int>(width / 2), 42);
  hotBtn_->setGeometry(static_cast<int>(width / 2), static_cast<int>(y), static_cast<int>(width / 2), 42);
  // Each underline is 40 wide and centred under its half: at a width of 320 they start at 60 and
  // 220. They end at y + 43, inside the 44 counted for the tabs.
  originLineFrame_ = QRect(static_cast<int>(width / 4 - 20), static_cast<int>(y + 41), 40, 2);
  hotLineFrame_ = QRect(static_cast<int>(3 * width / 4 - 20), static_cast<int>(y + 41), 40, 2);
  QWidget::update();
}

void QKLActivityInfoView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(coverFrame_, colorWithRGB(0xDDEFE0));
  if (!cover_.isNull() && !coverFrame_.isEmpty()) {
    // Filling the cover's frame, centred, cut at its edges.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(coverFrame_);
    // Scaled until it covers the frame, so one side may stick out: a square picture in a 308 by
    // 114 frame becomes 308 by 308 and starts 97 above the frame, and the clip cuts the excess.
    const QSizeF scaled = cover_.size().scaled(coverFrame_.size(), Qt::KeepAspectRatioByExpanding);
    cover_.draw(painter, QRectF(QPointF(coverFrame_.x() + (coverFrame_.width() - scaled.width()) / 2,
                                        coverFrame_.y() + (coverFrame_.height() - scaled.height()) / 2),
                                scaled));
    painter.restore();
  }
  title_.draw(painter, titleFrame_);
  if (!summary_.text().isEmpty()) summary_.draw(painter, summaryFrame_);
  joinInfo_.draw(painter, joinFrame_);
  likeInfo_.draw(painter, likeFrame_);
  commentInfo_.draw(painter, commentFrame_);
  firstLabel_.draw(painter, firstFrame_);
  if (showsTime_) secondLabel_.draw(painter, secondFrame_);
  const QColor line = colorWithRGB(0x39B54A);
  if (originBtn_->isSelected()) painter.fillRect(originLineFrame_, line);
  if (hotBtn_->isSelected()) painter.fillRect(hotLineFrame_, line);
}

// The flag is flipped before anything reads it, so the layout and a listener that asks
// heightFittingWidth() get the new state. The block runs last, with that state.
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

// Only the spoken name changes here; the visible title follows the selected state through the two
// titles set in the constructor.
void QKLActivityInfoView::setArrowUp() { unfoldBtn_->setAccessibleName("收起"); }
void QKLActivityInfoView::setArrowDown() { unfoldBtn_->setAccessibleName("展开全文"); }

// Sets both flags together, as hotBtnAction() does, so that one tab is selected at a time, and
// repaints both underlines since one goes as the other comes. The block also runs when this tab
// was already selected.
void QKLActivityInfoView::origionBtnAction() {
  originBtn_->setSelected(true);
  hotBtn_->setSelected(false);
  QWidget::update(originLineFrame_.united(hotLineFrame_));
  if (switchedToNewFeeds_) switchedToNewFeeds_();
}

void QKLActivityInfoView::hotBtnAction() {
  originBtn_->setSelected(false);
  hotBtn_->setSelected(true);
  QWidget::update(originLineFrame_.united(hotLineFrame_));
  if (switchedToHotFeeds_) switchedToHotFeeds_();
}

}  // namespace qkl
