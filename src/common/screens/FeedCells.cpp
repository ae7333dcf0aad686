/*
 * Builds the table cells that show a feed post: a head with avatar, title, time and role tag, and
 * rows for text, photos, a shared link, action buttons, likers and comments. Constructors create
 * the subviews, layoutSubviews places them by shared margins, and prepareForReuse drops what
 * belonged to the previous row; overrides call their base first, since some read or replace what
 * it laid out. Short texts are DrawnText values painted in paintEvent instead of child views, so
 * their setters must ask for the repaint. Photo views are kept per cell and handed out by
 * photosFor. The identifiers given in registerFeedCells also steer the search for a section's
 * photos.
 */
#include "common/screens/FeedCells.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLControl.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/UIViewFindSubView.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

using namespace feedcell;

constexpr uint32_t kBoxColor = 0xF3F3F5;
constexpr uint32_t kGrey = 0x999999;
constexpr uint32_t kLinkBlue = 0x42739A;

// A third of the text column after two gaps, however many photos the row holds. With a column of
// 250 and a kPadding of 5 the side would be (250 - 10) / 3 = 80.
double photoSide(double width) { return (width - kLeftMargin - kRightMargin - 2 * kPadding) / 3; }

// `photos` holding `count` views of `cell` (at most `most`): new ones are laid out with the cell.
void keepPhotos(std::vector<QKLFeedImageView*>& photos, TableViewCell& cell, size_t count, size_t most) {
  // A larger request is cut without notice, so callers must go by the size of the returned vector
  // and not by the count they asked for.
  count = std::min(count, most);
  // Surplus views go from the end, so the remaining ones keep their index and place. Each is
  // popped as it is deleted, which leaves no dangling pointer for the next layout.
  while (photos.size() > count) {
    delete photos.back();
    photos.pop_back();
  }
  // Trimming alone needs no layout, because a photo's frame depends on its index and the cell, not
  // on how many views there are.
  if (photos.size() == count) return;
  while (photos.size() < count) {
    // The cell is the Qt parent and so owns the view; the vector only refers to it. The view
    // starts hidden and without a frame: whoever fills it must show it, and the layout requested
    // below places it.
    auto* photo = new QKLFeedImageView(&cell);
    photo->setContentMode(ContentMode::kScaleAspectFill);
    photo->setBackgroundColor(colorWithRGB(0xEEEEEE));
    photo->hide();
    photos.push_back(photo);
  }
  cell.setNeedsLayout();
}

// The grey box the likers and comments stand in, as wide as the text column.
void paintBox(QPainter& painter, const QWidget& cell) {
  painter.fillRect(QRectF(kLeftMargin, 0, cell.width() - kLeftMargin - kRightMargin, cell.height()).toRect(),
                   colorWithRGB(kBoxColor));
}

// A text that is painted by its owner. It is no widget, so a change to it shows only after the
// owner calls update().
DrawnText drawnText(double fontSize, uint32_t color, Qt::Alignment alignment = Qt::AlignLeft) {
  DrawnText text;
  text.setFont(systemFont(fontSize));
  text.setColor(colorWithRGB(color));
  text.setAlignment(alignment);
  return text;
}

// Photo i starts i * (side + kPadding) right of the text column's edge: with a side of 80 and a
// gap of 5 the third one starts 170 in.
void placePhotos(const std::vector<QKLFeedImageView*>& photos, double width, double top) {
  const double side = photoSide(width);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i]->setGeometry(QRectF(kLeftMargin + static_cast<double>(i) * (side + kPadding), top, side, side).toRect());
  }
}

// Empties the views but keeps them for the next row. The load is cancelled before the picture is
// cleared, so that a late result of the old row does not fill the view again. Hiding matters
// because keepPhotos does not touch the views it retains.
void dropPhotos(const std::vector<QKLFeedImageView*>& photos) {
  for (auto* photo : photos) {
    photo->cancelImageLoad();
    photo->setImage(Image());
    photo->hide();
  }
}

// Text and links are reset separately; links left behind would refer to the previous row's text.
void clearLabel(QKLAttributedLabel* label) {
  label->setText(std::string());
  label->clearLinks();
}

// Both strings are UTF-8. The blue title colour belongs to the selected state, so setSelected
// alone switches the look.
Button* actionButton(QWidget* parent, const char* title, const char* name) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleFont(systemFont(12));
  button->setTitleColor(colorWithRGB(0x666666));
  button->setTitleColor(colorWithRGB(kLinkBlue), ControlState::kSelected);
  button->setAccessibleName(QString::fromUtf8(name));
  // A tap leaves the focus where it was: a second tap on "评论" finds the comment bar open and
  // closes it, where taking the focus would have closed the bar first and the tap opened it again.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// A long press (a context click) on the text offers "复制", which copies the label's plain text.
class CopyMenuFilter : public QObject {
 public:
  using QObject::QObject;
  // The cast holds because this filter is installed on labels only. The callback guards the label
  // with a QPointer, since the row may be gone by the time an action is chosen. An empty text
  // leaves the clipboard as it was, and returning true keeps the event from the label itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu) return false;
    QPointer<Label> label = static_cast<Label*>(watched);
    showRowEditMenu(label, static_cast<QContextMenuEvent*>(event)->pos(), false, [label](RowEditAction) {
      if (label && !label->text().isEmpty()) QApplication::clipboard()->setText(label->text());
    });
    return true;
  }
};

}  // namespace

QKLFeedImageView::QKLFeedImageView(QWidget* parent) : QKLTouchedImageView(parent) {}

// Gathers the photos of all photo rows in this view's table section, in row order, so that photos
// split over several cells form one list. It climbs from the view to its cell and from there to
// the table, then walks the section's rows.
std::vector<QKLTouchedImageView*> QKLFeedImageView::findSectionImageViews() const {
  std::vector<QKLTouchedImageView*> views;
  TableViewCell* cell = nullptr;
  for (QWidget* up = parentWidget(); up != nullptr && cell == nullptr; up = up->parentWidget()) {
    cell = dynamic_cast<TableViewCell*>(up);
  }
  TableView* table = nullptr;
  for (QWidget* up = cell ? cell->parentWidget() : nullptr; up != nullptr && table == nullptr; up = up->parentWidget()) {
    table = dynamic_cast<TableView*>(up);
  }
  const std::optional<IndexPath> path = table ? table->indexPathForCell(cell) : std::nullopt;
  // Covers three cases at once: no cell above the view, no table above the cell, or a cell the
  // table has no index path for. The base class's search is used then.
  if (!path) return QKLTouchedImageView::findSectionImageViews();
  // Views are compared by their exact meta object, so one with another meta object, even a
  // subclass's, is left out.
  const QMetaObject* kind = metaObject();
  const int rows = table->numberOfRows(path->section);
  for (int row = 0; row < rows; ++row) {
    TableViewCell* shown = table->cellForRow({path->section, row});
    // A row without a cell at the moment adds nothing, so the list may hold fewer photos than the
    // section has.
    if (shown == nullptr) continue;
    const std::string& name = shown->reuseIdentifier();
    // The prefixes match both families of photo cells: "QKLSinglePhoto" fits "QKLSinglePhotoCell"
    // and "QKLSinglePhotoFeedCell". An identifier renamed in registerFeedCells must be changed
    // here too, or its photos drop out of the list.
    if (!name.starts_with("QKLSinglePhoto") && !name.starts_with("QKLDoublePhoto") && !name.starts_with("QKLTreblePhoto")) {
      continue;
    }
    enumeratesubViewsUsingBlock(shown, [&](QWidget* view) {
      if (view->metaObject() == kind) views.push_back(static_cast<QKLTouchedImageView*>(view));
    });
  }
  return views;
}

QKLFeedHeadCell::QKLFeedHeadCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)),
      time_(drawnText(11, kGrey, Qt::AlignRight)),
      role_(drawnText(10, kLinkBlue)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  avatar_ = new QKLAvatar(this);
  title_ = new QKLAttributedLabel(this);
  // Zero means no limit on lines, as in UIKit; bodyTop() passes the resulting height on to
  // whatever stands below the title.
  title_->setNumberOfLines(0);
}

void QKLFeedHeadCell::setTime(const std::string& time) {
  // setText reports whether the text changed, so setting the same time again costs no repaint.
  if (time_.setText(QString::fromStdString(time))) update();
}

void QKLFeedHeadCell::setRoleTag(const std::string& tag) {
  if (role_.setText(QString::fromStdString(tag))) update();
}

// The tag's frame follows the fitted title, 4 points behind it, and is the tag's width plus 3
// points on either side. A title 80 wide and a tag 20 wide give a frame from kLeftMargin + 84, 26
// wide. With no tag the rectangle is empty, which paintEvent takes as nothing to draw.
QRectF QKLFeedHeadCell::roleFrame() const {
  if (role_.text().isEmpty()) return {};
  // Must stay the same expression as in layoutSubviews, or the tag would be placed against another
  // title width than the one laid out. The 110 leaves room for the time, which is 100 wide, and a
  // gap of 10.
  const double titleWidth = std::max(0.0, width() - kLeftMargin - kRightMargin - 110);
  const QSizeF tag = role_.sizeThatFits(QSizeF(0, 0));
  return QRectF(QRectF(kLeftMargin + std::min<double>(title_->sizeThatFits(QSizeF(titleWidth, 0)).width(), titleWidth) + 4,
                       kTitleY + 2, tag.width() + 6, 16)
                    .toRect());
}

QStringList QKLFeedHeadCell::drawnTexts() const { return {time_.text(), role_.text()}; }

// Valid only after this class's layoutSubviews has run for the current width, because it reads the
// title's laid-out height. Subclasses therefore call the base layout before they use it.
double QKLFeedHeadCell::bodyTop() const { return kTitleY + title_->height() + kPadding + 3; }

void QKLFeedHeadCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  avatar_->setGeometry(QRectF(kPadding, kPadding, kAvatarSide, kAvatarSide).toRect());
  const double titleWidth = std::max(0.0, width() - kLeftMargin - kRightMargin - 110);
  const QSizeF title = title_->sizeThatFits(QSizeF(titleWidth, 0));
  title_->setGeometry(QRectF(kLeftMargin, kTitleY, titleWidth, title.height()).toRect());
}

void QKLFeedHeadCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  time_.draw(painter, QRectF(QRectF(width() - kRightMargin - 100, kTitleY, 100, 20).toRect()));
  const QRectF frame = roleFrame();
  if (frame.isEmpty()) return;
  // A hairline frame with rounded corners, the tag centred on its height 3 points in.
  painter.save();
  // Moves the origin to the frame's corner, so the clip and the path below are in the frame's own
  // coordinates.
  painter.translate(frame.topLeft());
  const QRectF bounds(QPointF(0, 0), frame.size());
  painter.setClipRect(bounds.toRect());
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The inset of 0.25 is half the pen's width of 0.5, which keeps the whole stroke inside the
  // clip.
  path.addRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
  painter.setPen(QPen(colorWithRGB(kLinkBlue), 0.5));
  painter.drawPath(path);
  // Undoes the translation and the clip; the tag's text is drawn in cell coordinates again.
  painter.restore();
  const QSizeF tag = role_.sizeThatFits(QSizeF(0, 0));
  // Rounding down keeps the text on a whole offset: a tag 13 high in the frame of 16 starts
  // floor(1.5) = 1 below its top.
  role_.draw(painter, QRectF(frame.left() + 3, frame.top() + std::floor((16 - tag.height()) / 2), tag.width(), tag.height()));
}

void QKLFeedHeadCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Cancelled before the image is cleared, so that the previous author's picture cannot arrive
  // late on the new row.
  avatar_->cancelImageLoad();
  avatar_->setImage(Image());
  avatar_->setUserLink(std::nullopt);
  clearLabel(title_);
  setTime(std::string());
}

QKLUserInfoFeedCell::QKLUserInfoFeedCell(std::string identifier) : QKLFeedHeadCell(std::move(identifier)) {
  subTitle_ = new QKLAttributedLabel(this);
  subTitle_->setNumberOfLines(1);
}

void QKLUserInfoFeedCell::layoutSubviews() {
  QKLFeedHeadCell::layoutSubviews();
  // The second line sits a fixed 24 below the title's top and does not move with the title's
  // height.
  subTitle_->setGeometry(QRectF(kLeftMargin, kTitleY + 24, width() - kLeftMargin - kRightMargin, 18).toRect());
}

void QKLUserInfoFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  clearLabel(subTitle_);
  // The head's own reset leaves the role tag alone, so it is cleared here.
  setRoleTag(std::string());
}

QKLSummaryFeedCell::QKLSummaryFeedCell(std::string identifier) : QKLFeedHeadCell(std::move(identifier)) {
  summary_ = new QKLAttributedLabel(this);
  // The label is the filter's parent, so the filter is deleted together with it.
  summary_->installEventFilter(new CopyMenuFilter(summary_));
}

void QKLSummaryFeedCell::layoutSubviews() {
  QKLFeedHeadCell::layoutSubviews();
  const double top = bodyTop();
  // The text takes what is left of the cell below the title, less the bottom padding. The lower
  // bound of 0 covers a cell that is still too low for its title.
  summary_->setGeometry(
      QRectF(kLeftMargin, top, width() - kLeftMargin - kRightMargin, std::max(0.0, height() - top - kPadding)).toRect());
}

void QKLSummaryFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  clearLabel(summary_);
}

// photoCount is the most views this cell will hold; none are created until photosFor asks for
// them.
QKLPhotoFeedCell::QKLPhotoFeedCell(std::string identifier, int photoCount)
    : QKLFeedHeadCell(std::move(identifier)), photoCount_(static_cast<size_t>(photoCount)) {}

// The reference is to the cell's own list. A later call with a smaller count deletes views, so
// pointers taken from it must not be kept across calls.
const std::vector<QKLFeedImageView*>& QKLPhotoFeedCell::photosFor(size_t count) {
  keepPhotos(photos_, *this, count, photoCount_);
  return photos_;
}

void QKLPhotoFeedCell::layoutSubviews() {
  QKLFeedHeadCell::layoutSubviews();
  placePhotos(photos_, width(), bodyTop());
}

void QKLPhotoFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  dropPhotos(photos_);
}

QKLSummaryCell::QKLSummaryCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  summary_ = new QKLAttributedLabel(this);
  summary_->installEventFilter(new CopyMenuFilter(summary_));
}

void QKLSummaryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Starts 2 below the cell's top and leaves kPadding at the bottom, so a row height must include
  // both besides the text's height.
  summary_->setGeometry(
      QRectF(kLeftMargin, 2, width() - kLeftMargin - kRightMargin, std::max(0.0, height() - 2 - kPadding)).toRect());
}

void QKLSummaryCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  clearLabel(summary_);
}

QKLFullSummaryCell::QKLFullSummaryCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  expandButton_ = actionButton(this, "全文", "全文");
  // The selected state carries the collapse title, so the owner flips setSelected and need not
  // change titles. The blue set next makes both states look alike, in place of the helper's grey.
  expandButton_->setTitle("收起", ControlState::kSelected);
  expandButton_->setTitleColor(colorWithRGB(kLinkBlue));
}

void QKLFullSummaryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  expandButton_->setGeometry(QRectF(kLeftMargin, 0, 40, 22).toRect());
}

void QKLFullSummaryCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  expandButton_->setSelected(false);
  // Drops the action along with whatever it captured for the previous post.
  expandButton_->setTapAction({});
}

QKLPhotoRowCell::QKLPhotoRowCell(std::string identifier, int photoCount)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), photoCount_(static_cast<size_t>(photoCount)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
}

const std::vector<QKLFeedImageView*>& QKLPhotoRowCell::photosFor(size_t count) {
  keepPhotos(photos_, *this, count, photoCount_);
  return photos_;
}

// A padding of 0 or more spreads the photos over the full cell width with that gap between them; a
// negative value means the text column. It has to be set again after each reuse, which returns to
// -1.
void QKLPhotoRowCell::setAcrossWholeWidth(double padding) {
  if (wholeWidthPadding_ == padding) return;
  wholeWidthPadding_ = padding;
  setNeedsLayout();
}

void QKLPhotoRowCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (wholeWidthPadding_ < 0) {
    placePhotos(photos_, width(), 0);
    return;
  }
  // Columns are counted by the cell's capacity, not by the photos present, so two photos in a cell
  // for three keep their size and leave the last column empty. At a width of 308 and a gap of 4
  // three columns give (308 - 8) / 3 = 100, with photos at 0, 104 and 208.
  const double across = static_cast<double>(std::max<size_t>(1, photoCount_));
  const double side = photoCount_ <= 1 ? width() : (width() - (across - 1) * wholeWidthPadding_) / across;
  for (size_t i = 0; i < photos_.size(); ++i) {
    photos_[i]->setGeometry(QRectF(static_cast<double>(i) * (side + wholeWidthPadding_), 0, side, side).toRect());
  }
}

void QKLPhotoRowCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  dropPhotos(photos_);
  wholeWidthPadding_ = -1;
}

QKLShareDefaultCell::QKLShareDefaultCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  control_ = new QKLControl(this);
  control_->setBackgroundColor(colorWithRGB(kBoxColor));
  control_->setAccessibleName(QStringLiteral("分享链接"));
  // Cover and title are children of the control, so their frames are in the grey box's coordinates
  // and move with it.
  cover_ = new ImageView(control_);
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xDDDDDD));
  title_ = new Label(control_);
  title_->setTextFont(systemFont(14));
  title_->setNumberOfLines(2);
}

void QKLShareDefaultCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = this->width() - kLeftMargin - kRightMargin;
  control_->setGeometry(QRectF(kLeftMargin, 3, width, 50).toRect());
  cover_->setGeometry(3, 3, 44, 44);
  // The title begins 8 behind the cover's right edge at 47 and ends 5 before the box does: in a
  // box 300 wide it runs from 55 to 295.
  title_->setGeometry(QRectF(55, 3, std::max(0.0, width - 60), 44).toRect());
}

void QKLShareDefaultCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  title_->setText(std::string());
  cover_->cancelImageLoad();
  cover_->setImage(Image());
  control_->setTapAction({});
}

QKLShareDetailCell::QKLShareDetailCell(std::string identifier) : QKLShareDefaultCell(std::move(identifier)) {
  // The title gives up its second line to make room for the detail text.
  title()->setNumberOfLines(1);
  detail_ = new Label(control());
  detail_->setTextFont(systemFont(12));
  detail_->setTextColor(colorWithRGB(kGrey));
  detail_->setNumberOfLines(1);
}

void QKLShareDetailCell::layoutSubviews() {
  // Must come first: it sets the control's width, which is read below, and gives the title the
  // tall frame that is then replaced by two stacked lines.
  QKLShareDefaultCell::layoutSubviews();
  const double width = std::max(0.0, control()->width() - 60.0);
  title()->setGeometry(QRectF(55, 5, width, 20).toRect());
  detail_->setGeometry(QRectF(55, 26, width, 18).toRect());
}

void QKLShareDetailCell::prepareForReuse() {
  QKLShareDefaultCell::prepareForReuse();
  detail_->setText(std::string());
}

QKLFeedActionCell::QKLFeedActionCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), collectCount_(drawnText(12, kGrey)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  likeButton_ = actionButton(this, "赞", "赞");
  commentButton_ = actionButton(this, "评论", "评论");
  startButton_ = actionButton(this, "收藏到相册", "收藏到相册");
  startButton_->setTitle("已收藏", ControlState::kSelected);
  // Negative insets enlarge the touch area, here by 10 above and below, so buttons 22 high react
  // over 42.
  for (Button* button : {likeButton_, commentButton_}) button->setHitEdgeInsets(EdgeInsets{-10, 0, -10, 0});
}

// One button serves two purposes: collecting someone else's post, or deleting one's own. For an
// own post both states get the same title, and the selection is dropped because it stands for
// "collected". The layout is renewed since the button's width depends on the mode.
void QKLFeedActionCell::setOwnPost(bool own) {
  if (own == own_) return;
  own_ = own;
  startButton_->setTitle(own ? "删除" : "收藏到相册");
  startButton_->setTitle(own ? "删除" : "已收藏", ControlState::kSelected);
  startButton_->setAccessibleName(QString::fromUtf8(own ? "删除" : "收藏到相册"));
  startButton_->setSelected(false);
  setNeedsLayout();
}

// Created on first request, so layout and reuse must allow for a null pointer. It comes back
// hidden, and the caller shows it when needed.
Button* QKLFeedActionCell::resendButton() {
  if (!resendButton_) {
    resendButton_ = actionButton(this, "重新发送", "重新发送");
    resendButton_->setTitleColor(colorWithRGB(0xE64340));
    resendButton_->hide();
    setNeedsLayout();
  }
  return resendButton_;
}

void QKLFeedActionCell::setCollectCount(const std::string& count, bool shown) {
  // The plain | evaluates both sides, so the text is stored whatever the flag does. The flag may
  // be assigned after update(), which only schedules the painting.
  if (collectCount_.setText(QString::fromStdString(count)) | (shown != collectCountShown_)) update();
  collectCountShown_ = shown;
}

void QKLFeedActionCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  if (!collectCountShown_) return;
  QPainter painter(this);
  // Starts 2 behind the collect button, which is 70 wide.
  collectCount_.draw(painter, QRectF(QRectF(kLeftMargin + 72, 2, 40, 22).toRect()));
}

void QKLFeedActionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = this->width();
  startButton_->setGeometry(QRectF(kLeftMargin, 2, own_ ? 40 : 70, 22).toRect());
  // An offset of 50 clears the 40-wide delete button by 10, but not the 70-wide collect button, so
  // this place suits own posts.
  if (resendButton_) resendButton_->setGeometry(QRectF(kLeftMargin + 50, 2, 70, 22).toRect());
  // Placed from the right edge: the like button ends 64 before the margin, which leaves 4 to the
  // comment button.
  likeButton_->setGeometry(QRectF(width - kRightMargin - 120, 2, 56, 22).toRect());
  commentButton_->setGeometry(QRectF(width - kRightMargin - 60, 2, 60, 22).toRect());
}

void QKLFeedActionCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  likeButton_->setSelected(false);
  for (Button* button : {likeButton_, commentButton_, startButton_, resendButton_}) {
    // The check is for the resend button, which may not have been created.
    if (button) button->setTapAction({});
  }
}

QKLBoxedLinksCell::QKLBoxedLinksCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
}

void QKLBoxedLinksCell::setText(const AttributedText& text, const QKLLinkText& links) {
  text_.setLinkedText(text, links);
  update();
}

void QKLBoxedLinksCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  text_.clear();
}

// Gives the text its frame inside the grey box, 16 in from the left and `margin` from top and
// bottom. Subclasses call it from layoutSubviews, because the text is no child view and would
// otherwise keep its old frame when the cell is resized.
void QKLBoxedLinksCell::placeText(double margin) {
  const double width = this->width() - kLeftMargin - kRightMargin;
  text_.setFrame(QRectF(16, margin, width - 16, height() - 2 * margin).toRect().translated(static_cast<int>(kLeftMargin), 0));
}

void QKLBoxedLinksCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  paintBox(painter, *this);
  // Subclasses paint here, over the box but beneath the text.
  paintUnderText(painter);
  text_.draw(painter);
}

void QKLBoxedLinksCell::mousePressEvent(QMouseEvent* event) {
  // Only a press that the text accepts is consumed; others go on to the base class as ordinary
  // presses on the row.
  if (event->button() == Qt::LeftButton && text_.press(event->position())) {
    update();
    event->accept();
    return;
  }
  TableViewCell::mousePressEvent(event);
}

void QKLBoxedLinksCell::mouseReleaseEvent(QMouseEvent* event) {
  // Asks about the pressed state and not the position, so a press that began on the text is
  // finished here even if the pointer has moved away.
  if (event->button() == Qt::LeftButton && text_.isPressed()) {
    update();
    event->accept();
    // Last: the link may open a screen that reloads this list.
    text_.release(event->position());
    return;
  }
  TableViewCell::mouseReleaseEvent(event);
}

QKLLikeListCell::QKLLikeListCell(std::string identifier) : QKLBoxedLinksCell(std::move(identifier)) {}

void QKLLikeListCell::layoutSubviews() {
  QKLBoxedLinksCell::layoutSubviews();
  placeText(kLikeMargin);
}

QKLCommentCell::QKLCommentCell(std::string identifier) : QKLBoxedLinksCell(std::move(identifier)), RowEditMenuCell(this) {}

void QKLCommentCell::contextMenuEvent(QContextMenuEvent* event) {
  // Accepting keeps Qt from passing the event on to the parent widgets.
  event->accept();
  showMenu();
}

void QKLCommentCell::setIconShown(bool shown) {
  if (shown == iconShown_) return;
  iconShown_ = shown;
  update();
}

void QKLCommentCell::layoutSubviews() {
  QKLBoxedLinksCell::layoutSubviews();
  placeText(kCommentMargin);
}

void QKLCommentCell::paintUnderText(QPainter& painter) {
  if (!iconShown_) return;
  // Loaded on the first paint that needs it and then shared by all comment cells.
  static const Image icon = Image::named("icon_comment");
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The icon covers 3 to 13 of the 16 points that placeText leaves free on the left, so it does
  // not touch the text.
  icon.draw(painter, QRectF(kLeftMargin + 3, static_cast<int>(kCommentMargin) + 2, 10, 10));
  painter.restore();
}

void QKLCommentCell::prepareForReuse() {
  QKLBoxedLinksCell::prepareForReuse();
  // Detaches the menu from the comment this cell showed before.
  resetMenu();
}

QKLMoreCommentCell::QKLMoreCommentCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), label_(drawnText(12, kLinkBlue)) {
  // The text is the same for every row, so it is set once and needs no reset on reuse.
  label_.setText(QStringLiteral("查看更多评论"));
}

void QKLMoreCommentCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  paintBox(painter, *this);
  const double width = this->width() - kLeftMargin - kRightMargin;
  // Uses the same indent of 16 as placeText, which lines the text up with the comments.
  label_.draw(painter, QRectF(QRectF(16, 0, width - 16, height()).toRect().translated(static_cast<int>(kLeftMargin), 0)));
}

// Has to run before the table is asked for one of these identifiers.
void registerFeedCells(TableView& table) {
  table.registerCellClass<QKLUserInfoFeedCell>("QKLUserInfoFeedCell");
  table.registerCellClass<QKLSummaryFeedCell>("QKLSummaryFeedCell");
  table.registerCellClass<QKLSinglePhotoFeedCell>("QKLSinglePhotoFeedCell");
  table.registerCellClass<QKLTreblePhotoFeedCell>("QKLTreblePhotoFeedCell");
  table.registerCellClass<QKLSummaryCell>("QKLSummaryCell");
  table.registerCellClass<QKLFullSummaryCell>("QKLFullSummaryCell");
  table.registerCellClass<QKLSinglePhotoCell>("QKLSinglePhotoCell");
  table.registerCellClass<QKLDoublePhotoCell>("QKLDoublePhotoCell");
  table.registerCellClass<QKLTreblePhotoCell>("QKLTreblePhotoCell");
  table.registerCellClass<QKLShareDefaultCell>("QKLShareDefaultCell");
  table.registerCellClass<QKLShareDetailCell>("QKLShareDetailCell");
  table.registerCellClass<QKLFeedActionCell>("QKLFeedActionCell");
  table.registerCellClass<QKLLikeListCell>("QKLLikeListCell");
  table.registerCellClass<QKLCommentCell>("QKLCommentCell");
  table.registerCellClass<QKLMoreCommentCell>("QKLMoreCommentCell");
  // The footer has no class of its own, so a factory builds a plain cell and must pass the
  // identifier itself.
  table.registerCell("QKLFooterCell", [] {
    auto* cell = new TableViewCell(TableViewCellStyle::kDefault, "QKLFooterCell");
    cell->setSelectionStyle(TableViewCellSelectionStyle::kNone);
    return cell;
  });
}

}  // namespace qkl
