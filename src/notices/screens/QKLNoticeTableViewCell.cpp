/*
 * Shows one notice as a table row: text, fold button, photos, files, receivers and the buttons to
 * delete and confirm. refreshWithCellModel moves the model's content into subviews made once in
 * the constructor; layoutSubviews places them by the heights the model gives, and fills the photos
 * and files there. prepareForReuse clears what the last row left. Taps go to blocks set by the
 * owner, and those for confirm and delete have to be set again after each reuse.
 */
#include "notices/screens/QKLNoticeTableViewCell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>

#include "common/NoticeMediaLayout.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLFileButton.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

namespace {

constexpr double kInset = 10;
constexpr double kDeleteWidth = 52;
constexpr double kButtonHeight = 44;
constexpr double kUnflodHeight = 25;
const QColor kGreen(0x39, 0xb5, 0x4a);
const QColor kGrey = QColor::fromRgbF(0.7473f, 0.7473f, 0.7473f);

}  // namespace

QKLNoticeTableViewCell::QKLNoticeTableViewCell(NoticeRowMetrics metrics)
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), metrics_(std::move(metrics)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setSeparatorInset(EdgeInsets{0, 0, 0, 0});
  View* content = contentView();
  // The cell paints the row's white and its closing line; the content view paints nothing of its own.
  contentLabel_ = new QKLAttributedLabel(content);
  contentLabel_->setNumberOfLines(0);
  unflodButton_ = new Button(content);
  unflodButton_->setTitleFont(systemFont(14));
  unflodButton_->setTitleColor(colorWithRGB(0x42739a));
  unflodButton_->setTapAction([this] { unflodAction(); });
  imagesContentView_ = new View(content);
  // A fixed pool, so a reused cell creates no views. layoutSubviews hides the ones a row does not
  // need, and photos beyond kPhotoViews get no view.
  for (int i = 0; i < kPhotoViews; ++i) {
    auto* photo = new QKLTouchedImageView(imagesContentView_);
    photo->setContentMode(ContentMode::kScaleAspectFill);
    photo->setBackgroundColor(QColor(0xee, 0xee, 0xee));
    photo->hide();
    contentImages_.push_back(photo);
  }
  filesContentView_ = new View(content);
  for (int i = 0; i < kFileButtons; ++i) {
    auto* file = new QKLFileButton(filesContentView_);
    file->hide();
    fileButtons_.push_back(file);
  }
  rangeLabel_ = new Label(content);
  rangeLabel_->setTextFont(systemFont(12));
  rangeLabel_->setTextColor(colorWithRGB(0x999999));
  rangeLabel_->setNumberOfLines(0);
  rangeLabel_->setLineBreakMode(LineBreakMode::kWordWrap);
  deleteButton_ = new Button(content);
  deleteButton_->setTitle("删除");
  deleteButton_->setAccessibleName("删除");
  deleteButton_->setTitleFont(systemFont(12));
  deleteButton_->setTitleColor(colorWithRGB(0x42739a));
  // The block is looked up at the tap, so the owner can set or replace it after construction.
  deleteButton_->setTapAction([this] {
    if (deleteAction_) deleteAction_();
  });
  buttonLine_ = new View(content);
  buttonLine_->setBackgroundColor(QColor(0xe5, 0xe5, 0xe5));
  confirmButton_ = new Button(content);
  confirmButton_->setTitleFont(systemFont(15));
  confirmButton_->setHitEdgeInsets(EdgeInsets{-5, -5, -5, -5});
  confirmButton_->setTapAction([this] {
    if (confirmAction_) confirmAction_();
  });
  hideDeleteButton(true);
  hideUnflodButton(true);
  setNoticeRightButtonStyle(0);
}

void QKLNoticeTableViewCell::refreshWithCellModel(std::shared_ptr<QKLNoticeCellModel> model) {
  model_ = std::move(model);
  // A null model leaves the subviews as they were, and layoutSubviews places nothing until a model
  // is set.
  if (!model_) return;
  contentLabel_->clearLinks();
  if (model_->contentString()) {
    contentLabel_->setAttributedText(*model_->contentString());
  } else {
    contentLabel_->setText(QString());
  }
  // A link's location and length refer to the text set above, so links are added after it.
  if (const auto& links = model_->contentLinks()) {
    for (const auto& link : *links) {
      if (link) contentLabel_->addLink(link->link(), link->location(), link->length());
    }
  }
  setNoticeRightButtonStyle(model_->rightButtonStyle());
  dataId_ = model_->dataId();
  hideDeleteButton(!model_->showDeletedButton());
  rangeLabel_->setText(model_->scopeString().value_or(std::string()));
  // Missing addresses become an empty list, so the photos of an earlier model do not stay.
  setPhotoUrls(model_->photoUrls() ? *model_->photoUrls() : std::vector<std::string>{});
  // Type 1 is a folded text that offers to open, 2 an open one that offers to fold, 0 a text
  // without the button. Any other value leaves the button as it was.
  switch (model_->unflodContentType()) {
    case 2:
      unflodButton_->setTitle("收起");
      unflodButton_->setAccessibleName("收起");
      hideUnflodButton(false);
      break;
    case 1:
      unflodButton_->setTitle("查看全文");
      unflodButton_->setAccessibleName("查看全文");
      hideUnflodButton(false);
      break;
    case 0:
      hideUnflodButton(true);
      break;
    default:
      break;
  }
  // A folded text draws the 12 lines its height was measured for.
  contentLabel_->setNumberOfLines(model_->unflodContentType() == 1 ? QKLHomeworkCellModel::kFoldedLines : 0);
  setAccessibleName(contentLabel_->text());
  setNeedsLayout();
}

void QKLNoticeTableViewCell::setNoticeRightButtonStyle(int64_t style) {
  const char* title = nullptr;
  bool enabled = true;
  QColor color = kGreen;
  switch (style) {
    case 1:
      title = "确认已读";
      break;
    case 2:
      title = "已确认";
      enabled = false;
      color = kGrey;
      break;
    case 3:
      title = "查看反馈";
      break;
    default:
      break;
  }
  confirmButton_->setVisible(title != nullptr);
  // The same test as in layoutSubviews, which keeps 44 for the button whenever the style is not 0.
  buttonLine_->setVisible(style != 0);
  if (!title) return;
  confirmButton_->setTitle(title);
  confirmButton_->setAccessibleName(QString::fromUtf8(title));
  confirmButton_->setTitleColor(color);
  // Style 2 disables the button, so its grey has to be set for that state too.
  confirmButton_->setTitleColor(color, ControlState::kDisabled);
  confirmButton_->setEnabled(enabled);
}

void QKLNoticeTableViewCell::setPhotoUrls(const std::vector<std::string>& urls) {
  imageUrlArray_ = urls;
  // Placed by the next layout, when the cell has its width.
  setNeedsLayout();
}

void QKLNoticeTableViewCell::hideDeleteButton(bool hidden) {
  // Layout reads this flag because a Qt widget also reports itself as not visible while a parent
  // is hidden.
  deleteHidden_ = hidden;
  deleteButton_->setVisible(!hidden);
}

void QKLNoticeTableViewCell::hideUnflodButton(bool hidden) {
  unflodHidden_ = hidden;
  unflodButton_->setVisible(!hidden);
}

// Switches the model between folded and open, handing it the metrics for the new state. The block
// gets true only for a change from 1 to 2. The cell does not refresh itself here.
void QKLNoticeTableViewCell::unflodAction() {
  if (!model_) return;
  bool unfolded = false;
  if (model_->unflodContentType() == 1) {
    model_->setUnflodContentType(2, metrics_);
    unfolded = true;
  } else if (model_->unflodContentType() == 2) {
    model_->setUnflodContentType(1, metrics_);
  }
  if (unflodBlcok_) unflodBlcok_(unfolded, dataId_);
}

QMenu* QKLNoticeTableViewCell::showMenu() {
  if (contentLabel_->text().isEmpty()) return nullptr;
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to outlive this call and deletes itself when closed.
  // The returned pointer must not be used after that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("复制"), this, [this] { copySummary(); });
  menu->popup(contentLabel_->mapToGlobal(contentLabel_->rect().bottomLeft()));
  return menu;
}

void QKLNoticeTableViewCell::copySummary() { QApplication::clipboard()->setText(contentLabel_->text()); }

void QKLNoticeTableViewCell::contextMenuEvent(QContextMenuEvent* event) {
  // A press that starts on a button is the button's.
  QWidget* under = childAt(event->pos());
  if (qobject_cast<QAbstractButton*>(under)) return;
  if (showMenu()) event->accept();
}

void QKLNoticeTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (QKLTouchedImageView* photo : contentImages_) {
    // The image is removed below, so the noted address must go too; otherwise layout would take
    // the same address in the next row for already loaded.
    photo->setProperty("qklOrigin", QVariant());
    // Keeps a late image of the old row from landing in the new one.
    photo->cancelImageLoad();
    photo->setImage(Image());
    photo->hide();
  }
  for (QKLFileButton* file : fileButtons_) {
    file->setTitle("");
    file->hide();
  }
  contentLabel_->setText(QString());
  contentLabel_->clearLinks();
  // These blocks take no argument that names a row, so they must not carry over. The fold and file
  // blocks are given the row's id or the address and stay.
  confirmAction_ = nullptr;
  deleteAction_ = nullptr;
}

// Walks y down the cell. With a summary of 40, a fold button, no photos or files, a confirm button
// and a cell height of 171, the text starts at 10, the fold band at 50, the photos at 87 and the
// receivers at 97. Those get 171 - 97 - 10 - 44 = 20, and the confirm button fills 127 to 171.
void QKLNoticeTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!model_) return;
  const double width = contentView()->width();
  const double summary = model_->summaryContentHeight();
  const double images = model_->imageContentHeight();
  const double files = model_->fileContentHeight();
  const double button = model_->rightButtonStyle() != 0 ? kButtonHeight : 0;
  double y = kInset;
  contentLabel_->setGeometry(QRectF(kInset, y, width - 2 * kInset, summary).toRect());
  y += summary;
  if (!unflodHidden_) {
    unflodButton_->setGeometry(QRectF(kInset, y + 2, 70, kUnflodHeight - 4).toRect());
    y += kUnflodHeight;
  }
  y += 12;
  imagesContentView_->setGeometry(QRectF(kInset, y, width - 2 * kInset, images).toRect());
  const std::vector<MediaFrame> photoFrames = noticePhotoFrames(imageUrlArray_.size(), width - 2 * kInset);
  for (size_t i = 0; i < contentImages_.size(); ++i) {
    QKLTouchedImageView* photo = contentImages_[i];
    if (i >= photoFrames.size()) {
      photo->hide();
      continue;
    }
    // The frame's index also picks the address, so there must be no more frames than addresses.
    const MediaFrame& f = photoFrames[i];
    photo->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
    photo->setPhotoUrls(imageUrlArray_);
    photo->show();
    const std::string& url = imageUrlArray_[i];
    // Layout runs repeatedly; the address noted on the view prevents a new load unless it has
    // changed.
    if (photo->property("qklOrigin").toString().toStdString() != url) {
      photo->setProperty("qklOrigin", QString::fromStdString(url));
      if (auto thumbnail = thumbnailUrlWithOriginUrl(*photo, url)) qkl_setImageWithURL(*photo, *thumbnail);
    }
  }
  y += images;
  filesContentView_->setGeometry(QRectF(kInset, y, width - 2 * kInset, files).toRect());
  const auto& attachments = model_->attachments();
  std::vector<double> nameWidths;
  if (attachments) {
    const QFontMetricsF metrics(systemFont(13));
    for (const auto& attachment : *attachments) {
      // A null attachment still adds the width of an empty name, so that frame i belongs to
      // attachment i below.
      nameWidths.push_back(metrics.horizontalAdvance(QString::fromStdString(attachment ? attachment->name().value_or("") : "")));
    }
  }
  const std::vector<MediaFrame> fileFrames = noticeAttachmentFrames(nameWidths, filesContentView_->width());
  for (size_t i = 0; i < fileButtons_.size(); ++i) {
    QKLFileButton* file = fileButtons_[i];
    if (i >= fileFrames.size()) {
      file->hide();
      continue;
    }
    const MediaFrame& f = fileFrames[i];
    file->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
    // attachments may be null, so this relies on an empty list of widths giving no frames.
    file->setWithAttachment((*attachments)[i], [this](const std::string& url) {
      if (openFileBlock_) openFileBlock_(url);
    });
    file->show();
  }
  y += files + 10;
  // The text gives way to a visible delete button: at a width of 320 it gets 300 without the
  // button and 248 with it.
  const double scopeWidth = width - (deleteHidden_ ? 2 * kInset : kInset + kDeleteWidth + kInset);
  // Takes what the model's total height leaves over, so the spacings here must match those the
  // model counts in cellHeight. A negative rest becomes 0.
  const double scope = std::max(0.0, model_->cellHeight(metrics_) - y - 10 - button);
  rangeLabel_->setGeometry(QRectF(kInset, y, scopeWidth, scope).toRect());
  deleteButton_->setGeometry(QRectF(width - kDeleteWidth, y - 5, kDeleteWidth, 30).toRect());
  y += scope + 10;
  // A height of 0.5 can round to 0, so a pixel is added to keep the line visible.
  buttonLine_->setGeometry(QRectF(0, y, width, 0.5).toRect().adjusted(0, 0, 0, 1));
  confirmButton_->setGeometry(QRectF(0, y, width, button).toRect());
}

}  // namespace qkl
