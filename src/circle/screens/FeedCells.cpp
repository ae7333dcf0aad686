/*
 * Builds the table cells that make up a feed post: head, text, photos, shared link, action
 * buttons, likes and comments. Constructors create the views, layoutSubviews places them from the
 * content view's size and the shared margins, and prepareForReuse clears what belonged to the
 * previous post. The head cell lays out avatar, title and time first, and the cells derived from
 * it place their body below through bodyTop. Views that few rows need, such as the role tag, the
 * resend button and the comment icon, are made on first use. registerFeedCells connects the cells
 * to the identifiers a table asks for.
 */
#include "circle/screens/FeedCells.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QMouseEvent>

#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLControl.h"
#include "common/screens/UIColorHexColors.h"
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

// The side is a third of the row less two gaps, however many photos the cell has, so photos line
// up across rows. If the margins added up to 70 and the padding were 10, a width of 360 would give
// (360 - 70 - 20) / 3 = 90.
double photoSide(double width) { return (width - kLeftMargin - kRightMargin - 2 * kPadding) / 3; }

// The photos start hidden; whoever fills the cell shows those it gives an image. They are children
// of `parent`, which deletes them.
std::vector<QKLFeedImageView*> makePhotos(QWidget* parent, int count) {
  std::vector<QKLFeedImageView*> photos;
  for (int i = 0; i < count; ++i) {
    auto* photo = new QKLFeedImageView(parent);
    photo->setContentMode(ContentMode::kScaleAspectFill);
    photo->setBackgroundColor(colorWithRGB(0xEEEEEE));
    photo->hide();
    photos.push_back(photo);
  }
  return photos;
}

// Places the photos in a single row. With a side of 90 and a padding of 10 they stand 0, 100 and
// 200 points right of the left margin. A fourth would pass the right margin, so a cell should hold
// three at most.
void placePhotos(const std::vector<QKLFeedImageView*>& photos, double width, double top) {
  const double side = photoSide(width);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i]->setGeometry(QRectF(kLeftMargin + static_cast<double>(i) * (side + kPadding), top, side, side).toRect());
  }
}

void dropPhotos(const std::vector<QKLFeedImageView*>& photos) {
  for (auto* photo : photos) {
    // The load is cancelled before the image is cleared; otherwise a late answer could put the old
    // post's picture into the reused cell.
    photo->cancelImageLoad();
    photo->setImage(Image());
    photo->hide();
  }
}

// The links are cleared along with the text, so that a reused label does not keep tap targets of
// the earlier text.
void clearLabel(QKLAttributedLabel* label) {
  label->setText(std::string());
  label->clearLinks();
}

// `title` is what the button shows, while `name` is only its accessible name. The title is grey
// normally and blue while selected.
Button* actionButton(QWidget* parent, const char* title, const char* name) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleFont(systemFont(12));
  button->setTitleColor(colorWithRGB(0x666666));
  button->setTitleColor(colorWithRGB(kLinkBlue), ControlState::kSelected);
  button->setAccessibleName(QString::fromUtf8(name));
  return button;
}

// A long press on the text offers "复制", which copies the text.
class CopyMenuFilter : public QObject {
 public:
  using QObject::QObject;
  // Copies at once when the context menu is requested, without showing a menu. The event is
  // consumed even for an empty text, so no default menu appears. The cast is unchecked: install
  // this filter on labels only.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) {
      auto* label = static_cast<Label*>(watched);
      const QString text = label->text();
      if (!text.isEmpty()) QApplication::clipboard()->setText(text);
      return true;
    }
    return false;
  }
};

}  // namespace

QKLFeedImageView::QKLFeedImageView(QWidget* parent) : QKLTouchedImageView(parent) {}

QKLFeedHeadCell::QKLFeedHeadCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  avatar_ = new QKLAvatar(contentView());
  title_ = new QKLAttributedLabel(contentView());
  // Zero lines means no limit, so a long title wraps and pushes the body down through bodyTop.
  title_->setNumberOfLines(0);
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(11));
  time_->setTextColor(colorWithRGB(kGrey));
  time_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The frame and its label are made with the first non-empty tag, so rows without a role never pay
// for them. Later calls reuse them, and an empty tag hides the frame.
void QKLFeedHeadCell::setRoleTag(const std::string& tag) {
  if (!roleFrame_) {
    if (tag.empty()) return;
    roleFrame_ = new View(contentView());
    roleFrame_->setBorder(0.5, colorWithRGB(kLinkBlue));
    roleFrame_->setCornerRadius(2);
    role_ = new Label(roleFrame_);
    role_->setTextFont(systemFont(10));
    role_->setTextColor(colorWithRGB(kLinkBlue));
    // In the place among the views it has when made with the cell: right after the time.
    const QObjectList& views = contentView()->children();
    // A new child goes to the end of the parent's list, which is also the stacking order. With
    // time, subtitle and the new frame in that order, stacking the frame under the subtitle gives
    // time, frame, subtitle. When nothing else follows the time, the frame is already in place.
    const auto time = std::find(views.begin(), views.end(), time_);
    if (time != views.end() && time + 1 != views.end() && *(time + 1) != roleFrame_) {
      if (auto* next = qobject_cast<QWidget*>(*(time + 1))) roleFrame_->stackUnder(next);
    }
    setNeedsLayout();
  }
  role_->setText(tag);
  roleFrame_->setVisible(!tag.empty());
}

// Reads the title's laid-out height, so it is right only after QKLFeedHeadCell::layoutSubviews has
// run for the current width and text.
double QKLFeedHeadCell::bodyTop() const { return kTitleY + title_->height() + kPadding + 3; }

void QKLFeedHeadCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width();
  avatar_->setGeometry(QRectF(kPadding, kPadding, kAvatarSide, kAvatarSide).toRect());
  // The 110 points kept free are the 100 of the time label and a gap of 10. The clamp covers a
  // cell that has no useful width yet.
  const double titleWidth = std::max(0.0, width - kLeftMargin - kRightMargin - 110);
  const QSizeF title = title_->sizeThatFits(QSizeF(titleWidth, 0));
  title_->setGeometry(QRectF(kLeftMargin, kTitleY, titleWidth, title.height()).toRect());
  if (roleFrame_) {
    role_->sizeToFit();
    // The frame follows the title's text, not its full width: a text 80 wide puts it at 84 past
    // the left margin. A tag 20 wide gets a frame of 26, 3 points on either side. The min keeps
    // the frame from moving past the title's column.
    roleFrame_->setGeometry(QRectF(kLeftMargin + std::min(title.width(), titleWidth) + 4, kTitleY + 2, role_->width() + 6,
                                   16).toRect());
    role_->move(3, (16 - role_->height()) / 2);
  }
  time_->setGeometry(QRectF(width - kRightMargin - 100, kTitleY, 100, 20).toRect());
}

void QKLFeedHeadCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  avatar_->cancelImageLoad();
  avatar_->setImage(Image());
  // Without this a tap on the avatar could still lead to the previous post's user.
  avatar_->setUserLink(std::nullopt);
  clearLabel(title_);
  time_->setText(std::string());
}

QKLUserInfoFeedCell::QKLUserInfoFeedCell(std::string identifier) : QKLFeedHeadCell(std::move(identifier)) {
  subTitle_ = new QKLAttributedLabel(contentView());
  subTitle_->setNumberOfLines(1);
}

void QKLUserInfoFeedCell::layoutSubviews() {
  QKLFeedHeadCell::layoutSubviews();
  const double width = contentView()->width();
  // The subtitle sits at a fixed offset from the title's top and, unlike bodyTop, does not follow
  // the title's height.
  subTitle_->setGeometry(QRectF(kLeftMargin, kTitleY + 24, width - kLeftMargin - kRightMargin, 18).toRect());
}

void QKLUserInfoFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  clearLabel(subTitle_);
  // role() is null until setRoleTag has been given a first tag.
  if (role()) role()->setText(std::string());
}

QKLSummaryFeedCell::QKLSummaryFeedCell(std::string identifier) : QKLFeedHeadCell(std::move(identifier)) {
  summary_ = new QKLAttributedLabel(contentView());
  // The filter is a child of the label it watches, so Qt deletes both together.
  summary_->installEventFilter(new CopyMenuFilter(summary_));
}

void QKLSummaryFeedCell::layoutSubviews() {
  // Must come first: it sets the title height that bodyTop reads below.
  QKLFeedHeadCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  const double top = bodyTop();
  // The text takes the height left under the head, less the bottom padding; the clamp avoids a
  // negative height while the cell is still too low.
  summary_->setGeometry(QRectF(kLeftMargin, top, width, std::max(0.0, contentView()->height() - top - kPadding)).toRect());
}

void QKLSummaryFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  clearLabel(summary_);
}

// The number of photo views is fixed for the cell's life, so rows with another count need a cell
// with another reuse identifier.
QKLPhotoFeedCell::QKLPhotoFeedCell(std::string identifier, int photoCount) : QKLFeedHeadCell(std::move(identifier)) {
  photos_ = makePhotos(contentView(), photoCount);
}

void QKLPhotoFeedCell::layoutSubviews() {
  QKLFeedHeadCell::layoutSubviews();
  placePhotos(photos_, contentView()->width(), bodyTop());
}

void QKLPhotoFeedCell::prepareForReuse() {
  QKLFeedHeadCell::prepareForReuse();
  dropPhotos(photos_);
}

QKLSummaryCell::QKLSummaryCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  summary_ = new QKLAttributedLabel(contentView());
  summary_->installEventFilter(new CopyMenuFilter(summary_));
}

void QKLSummaryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  // This row has no head above the text, so it starts 2 points from the top instead of at bodyTop.
  summary_->setGeometry(QRectF(kLeftMargin, 2, width, std::max(0.0, contentView()->height() - 2 - kPadding)).toRect());
}

void QKLSummaryCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  clearLabel(summary_);
}

QKLFullSummaryCell::QKLFullSummaryCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  expandButton_ = actionButton(contentView(), "全文", "全文");
  expandButton_->setTitle("收起", ControlState::kSelected);
  // Replaces the grey from actionButton, so the button is blue in both states and only its title
  // changes between "全文" and "收起".
  expandButton_->setTitleColor(colorWithRGB(kLinkBlue));
}

void QKLFullSummaryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  expandButton_->setGeometry(QRectF(kLeftMargin, 0, 40, 22).toRect());
}

void QKLFullSummaryCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // A selected state left over would show "收起" on the next post, and the old tap action would act
  // on the previous one.
  expandButton_->setSelected(false);
  expandButton_->setTapAction({});
}

QKLPhotoRowCell::QKLPhotoRowCell(std::string identifier, int photoCount)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  photos_ = makePhotos(contentView(), photoCount);
}

void QKLPhotoRowCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Same columns as in the head cells, but from the top edge, so further rows of a post's photos
  // line up with each other.
  placePhotos(photos_, contentView()->width(), 0);
}

void QKLPhotoRowCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  dropPhotos(photos_);
}

QKLShareDefaultCell::QKLShareDefaultCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  control_ = new QKLControl(contentView());
  control_->setBackgroundColor(colorWithRGB(kBoxColor));
  control_->setAccessibleName(QStringLiteral("分享链接"));
  cover_ = new ImageView(control_);
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xDDDDDD));
  title_ = new Label(control_);
  title_->setTextFont(systemFont(14));
  title_->setNumberOfLines(2);
}

void QKLShareDefaultCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  control_->setGeometry(QRectF(kLeftMargin, 3, width, 50).toRect());
  cover_->setGeometry(3, 3, 44, 44);
  // The title starts 8 points after the cover, which ends at 3 + 44 = 47, and stops 5 before the
  // box's edge. In a box 290 wide it is 230 wide, from 55 to 285.
  title_->setGeometry(QRectF(55, 3, std::max(0.0, width - 60), 44).toRect());
}

void QKLShareDefaultCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  title_->setText(std::string());
  // As with the photos, the load is stopped before the image is cleared.
  cover_->cancelImageLoad();
  cover_->setImage(Image());
  control_->setTapAction({});
}

QKLFeedActionCell::QKLFeedActionCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  likeButton_ = actionButton(contentView(), "赞", "赞");
  commentButton_ = actionButton(contentView(), "评论", "评论");
  collectButton_ = actionButton(contentView(), "收藏到相册", "收藏到相册");
  collectButton_->setTitle("已收藏", ControlState::kSelected);
  deleteButton_ = actionButton(contentView(), "删除", "删除");
  collectCount_ = new Label(contentView());
  collectCount_->setTextFont(systemFont(12));
  collectCount_->setTextColor(colorWithRGB(kGrey));
  // Negative insets enlarge the touch area, here from 22 to 42 points in height. Sideways nothing
  // is added, since the two buttons are only 4 points apart.
  for (Button* button : {likeButton_, commentButton_}) button->setHitEdgeInsets(EdgeInsets{-10, 0, -10, 0});
}

// Asking for the button creates it, hidden, so the caller has to show it. Code that only wants to
// touch an existing one must use the field resendButton_ instead.
Button* QKLFeedActionCell::resendButton() {
  if (!resendButton_) {
    resendButton_ = actionButton(contentView(), "重新发送", "重新发送");
    resendButton_->setTitleColor(colorWithRGB(0xE64340));
    resendButton_->stackUnder(collectCount_);  // where it stands when made with the cell
    resendButton_->hide();
    setNeedsLayout();
  }
  return resendButton_;
}

void QKLFeedActionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width();
  // Two sets of controls share the left side: collect (0 to 70) with its count (72 to 112), and
  // delete (0 to 40) with resend (50 to 120), measured from the left margin. They overlap, so
  // showing one set means hiding the other.
  collectButton_->setGeometry(QRectF(kLeftMargin, 2, 70, 22).toRect());
  collectCount_->setGeometry(QRectF(kLeftMargin + 72, 2, 40, 22).toRect());
  deleteButton_->setGeometry(QRectF(kLeftMargin, 2, 40, 22).toRect());
  if (resendButton_) resendButton_->setGeometry(QRectF(kLeftMargin + 50, 2, 70, 22).toRect());
  likeButton_->setGeometry(QRectF(width - kRightMargin - 120, 2, 56, 22).toRect());
  commentButton_->setGeometry(QRectF(width - kRightMargin - 60, 2, 60, 22).toRect());
}

void QKLFeedActionCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  likeButton_->setSelected(false);
  // Drops the closures bound to the previous post. The field is read directly because
  // resendButton() would create the button; it may be null here.
  for (Button* button : {likeButton_, commentButton_, collectButton_, deleteButton_, resendButton_}) {
    if (button) button->setTapAction({});
  }
}

QKLLikeListCell::QKLLikeListCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  box_ = new View(contentView());
  box_->setBackgroundColor(colorWithRGB(kBoxColor));
  likeInfo_ = new QKLAttributedLabel(box_);
}

void QKLLikeListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  // The box fills the whole row height, so neighbouring like and comment rows, which use the same
  // colour and margins, read as one continuous box.
  box_->setGeometry(QRectF(kLeftMargin, 0, width, contentView()->height()).toRect());
  likeInfo_->setGeometry(QRectF(16, kLikeMargin, width - 16, contentView()->height() - 2 * kLikeMargin).toRect());
}

void QKLLikeListCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  clearLabel(likeInfo_);
}

QKLCommentCell::QKLCommentCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  box_ = new View(contentView());
  box_->setBackgroundColor(colorWithRGB(kBoxColor));
  comment_ = new QKLAttributedLabel(box_);
}

// Hiding an icon that was never made does nothing. prepareForReuse leaves the icon as it is, so
// this has to be called for every row filled, with false as well.
void QKLCommentCell::setIconShown(bool shown) {
  if (!icon_) {
    if (!shown) return;
    icon_ = new ImageView(Image::named("icon_comment"), box_);
    icon_->stackUnder(comment_);  // where it stands when made with the cell
    setNeedsLayout();
  }
  icon_->setVisible(shown);
}

void QKLCommentCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  box_->setGeometry(QRectF(kLeftMargin, 0, width, contentView()->height()).toRect());
  // The icon covers x from 3 to 13, inside the 16 points left free before the comment text, so the
  // text does not shift with or without it.
  if (icon_) icon_->setGeometry(3, static_cast<int>(kCommentMargin) + 2, 10, 10);
  comment_->setGeometry(QRectF(16, kCommentMargin, width - 16, contentView()->height() - 2 * kCommentMargin).toRect());
}

void QKLCommentCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  clearLabel(comment_);
  // Permission to delete belongs to one comment and must not carry over to the next one shown in
  // this cell.
  canDeleted_ = false;
}

// The text is the same for every post, so nothing needs clearing on reuse. The selection style
// stays at its default, unlike in the other cells here.
QKLMoreCommentCell::QKLMoreCommentCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  box_ = new View(contentView());
  box_->setBackgroundColor(colorWithRGB(kBoxColor));
  label_ = new Label(box_);
  label_->setText(std::string("查看更多评论"));
  label_->setTextFont(systemFont(12));
  label_->setTextColor(colorWithRGB(kLinkBlue));
}

void QKLMoreCommentCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width() - kLeftMargin - kRightMargin;
  box_->setGeometry(QRectF(kLeftMargin, 0, width, contentView()->height()).toRect());
  label_->setGeometry(QRectF(16, 0, width - 16, contentView()->height()).toRect());
}

// The identifiers are the strings rows are dequeued by, so a change here must be matched wherever
// a cell is requested.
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
  table.registerCellClass<QKLFeedActionCell>("QKLFeedActionCell");
  table.registerCellClass<QKLLikeListCell>("QKLLikeListCell");
  table.registerCellClass<QKLCommentCell>("QKLCommentCell");
  table.registerCellClass<QKLMoreCommentCell>("QKLMoreCommentCell");
  // The footer has no class of its own: the factory returns a bare cell and has to give it the
  // same identifier it is registered under.
  table.registerCell("QKLFooterCell", [] {
    auto* cell = new TableViewCell(TableViewCellStyle::kDefault, "QKLFooterCell");
    cell->setSelectionStyle(TableViewCellSelectionStyle::kNone);
    return cell;
  });
}

}  // namespace qkl
