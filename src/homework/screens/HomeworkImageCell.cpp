/*
 * Builds the list cell of a homework and works out the height a row needs. heightForRow and
 * layoutSubviews use the same measuring helpers and add the same gaps in the same order, so a
 * change of spacing in one must be made in the other too. Text heights are kept in the row and in
 * a shared map, sparing repeated text layouts. refreshWithCellModel fills the views,
 * layoutSubviews places them and starts the photo loads, and prepareForReuse clears them for the
 * next row. Whether a text is unfolded is kept in the row, so it outlasts the cell showing it.
 */
#include "homework/screens/HomeworkImageCell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "common/NoticeMediaLayout.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLFileButton.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"
#include "ui/View.h"

namespace qkl {

namespace {

constexpr double kInset = 10;
constexpr double kDeleteWidth = 52;
constexpr double kButtonHeight = 44;
constexpr double kUnflodHeight = 25;
const QColor kGreen(0x39, 0xb5, 0x4a);
const QColor kGrey = QColor::fromRgbF(0.7473f, 0.7473f, 0.7473f);

constexpr double kBodyPoints = 16;
constexpr double kScopePoints = 12;
QFont bodyFont() { return systemFont(kBodyPoints); }
QFont scopeFont() { return systemFont(kScopePoints); }
QFont fileFont() { return systemFont(13); }

// Counts the real text layouts, so a caller of textLayouts can see whether the remembered results
// were used.
int64_t measuredTextLayouts = 0;

std::vector<double> nameWidths(const HomeworkRow& row) {
  std::vector<double> widths;
  const QFontMetricsF metrics(fileFont());
  for (const auto& attachment : row.attachments) {
    // An attachment without a name still gets an entry, so widths and attachments stay matched by
    // index.
    widths.push_back(metrics.horizontalAdvance(QString::fromStdString(attachment->name().value_or(""))));
  }
  return widths;
}

double measureFiles(const HomeworkRow& row, double width) {
  const auto frames = noticeAttachmentFrames(nameWidths(row), width - 2 * kInset);
  double bottom = 0;
  for (const auto& f : frames) bottom = std::max(bottom, f.y + f.height);
  // The lowest edge of all frames plus a gap of 5: frames ending at 30 and 65 give 70. Without
  // attachments the block takes no space, not even the gap.
  return frames.empty() ? 0 : bottom + 5;
}

// `text` laid out in a label of `pointSize` at `width`, as the label breaks and spaces its lines,
// limited to `maxLines` (0: all).
LimitedSize laidOut(const std::string& text, double pointSize, double width, int maxLines) {
  // An empty text, or a width used up by the insets, gives zero lines and zero height and is not
  // counted as a layout.
  if (text.empty() || width <= 0) return {};
  ++measuredTextLayouts;
  static const QtTextMeasurer measurer;
  return measurer.sizeOfTextInLines(text, Font{{}, pointSize, false}, width, maxLines);
}

// Rows' texts measured so far, by homework, width and delete button, with the texts they were
// measured for: a list made again (a return to the homework, a reply with the same homework) finds
// its rows measured. Dropped whole once it holds more rows than a long list has. Main thread only.
struct RememberedKey {
  int64_t dataId;
  double width;
  bool deleteButton;
  bool operator==(const RememberedKey&) const = default;
};
struct RememberedKeyHash {
  size_t operator()(const RememberedKey& key) const {
    // The width is hashed and compared as an exact double, so widths that differ by a fraction are
    // separate entries.
    return std::hash<int64_t>()(key.dataId) * 31 + std::hash<double>()(key.width) * 2 + (key.deleteButton ? 1 : 0);
  }
};
// The key has only the homework's id, while its texts may differ in a later reply; they are kept
// here so that sameTexts can turn down an outdated entry.
struct RememberedRow {
  std::string content;
  std::string scope;
  std::vector<std::string> files;
  HomeworkRow::Measured measured;
};

std::vector<std::string> fileNames(const HomeworkRow& row) {
  std::vector<std::string> names;
  for (const auto& attachment : row.attachments) names.push_back(attachment->name().value_or(""));
  return names;
}

bool sameTexts(const RememberedRow& remembered, const HomeworkRow& row, const std::string& scope) {
  // The file counts are compared here, which keeps the index below within the row's attachments.
  // File names must match in order as well, since their widths decide how the files are arranged.
  if (remembered.content != row.content || remembered.scope != scope || remembered.files.size() != row.attachments.size()) {
    return false;
  }
  for (size_t i = 0; i < remembered.files.size(); ++i) {
    if (remembered.files[i] != row.attachments[i]->name().value_or("")) return false;
  }
  return true;
}

constexpr size_t kRememberedRows = 4000;
std::unordered_map<RememberedKey, RememberedRow, RememberedKeyHash>& rememberedRows() {
  static std::unordered_map<RememberedKey, RememberedRow, RememberedKeyHash> rows;
  return rows;
}

// The row's texts measured at `width`, once per width: reloads, scrolling and the cell's layout
// read them.
const HomeworkRow::Measured& measured(const HomeworkRow& row, double width) {
  HomeworkRow::Measured& m = row.measured;
  // The row's own result is matched by width alone, so its texts and delete button must stay as
  // they are once it has been measured.
  if (m.width == width) return m;
  // The same choice of text as in refreshWithCellModel; if the two differed, the height would
  // belong to another text than the one shown.
  const std::string& scopeText = row.scopeString ? *row.scopeString : row.dateString;
  const RememberedKey key{row.dataId, width, row.showDeletedButton};
  auto& remembered = rememberedRows();
  if (auto found = remembered.find(key); found != remembered.end() && sameTexts(found->second, row, scopeText)) {
    m = found->second.measured;
    return m;
  }
  // Set before m is stored in the map, so that a copy taken from there carries its width and the
  // next call returns at the first check.
  m.width = width;
  const LimitedSize content = laidOut(row.content, kBodyPoints, width - 2 * kInset, 0);
  m.contentLines = content.lines;
  m.contentHeight = std::ceil(content.size.height);
  // The second, limited layout is done only for texts that are too long; for the others the folded
  // and the full height are equal.
  m.foldedHeight = content.lines > HomeworkImageCell::kFoldedLines
                       ? std::ceil(laidOut(row.content, kBodyPoints, width - 2 * kInset, HomeworkImageCell::kFoldedLines).size.height)
                       : m.contentHeight;
  // The delete button takes 72 with its gaps: at width 375 the scope text gets 303, without the
  // button 355. layoutSubviews repeats this sum and must agree with it.
  const double scopeWidth = width - (row.showDeletedButton ? kInset + kDeleteWidth + kInset : 2 * kInset);
  // The minimum of 17 keeps a line's height for the scope row even when its text is empty.
  m.scopeHeight = std::max(17.0, std::ceil(laidOut(scopeText, kScopePoints, scopeWidth, 0).size.height));
  m.filesHeight = measureFiles(row, width);
  // Checked before inserting, so the map stays within the limit. m refers to the row, not to the
  // map, and therefore survives the clearing.
  if (remembered.size() >= kRememberedRows) remembered.clear();
  remembered.insert_or_assign(key, RememberedRow{row.content, scopeText, fileNames(row), m});
  return m;
}

double bodyHeight(const HomeworkRow& row, double width, bool folded) {
  const HomeworkRow::Measured& m = measured(row, width);
  return folded ? m.foldedHeight : m.contentHeight;
}

// Not remembered like the texts, as it depends only on the number of photos and the width and
// needs no text layout.
double photosHeight(const HomeworkRow& row, double width) {
  const auto frames = noticePhotoFrames(row.photoUrls.size(), width - 2 * kInset);
  double bottom = 0;
  for (const auto& f : frames) bottom = std::max(bottom, f.y + f.height);
  return frames.empty() ? 0 : bottom + 5;
}

double filesHeight(const HomeworkRow& row, double width) { return measured(row, width).filesHeight; }

double scopeHeight(const HomeworkRow& row, double width) { return measured(row, width).scopeHeight; }

}  // namespace

bool HomeworkImageCell::needsFold(const HomeworkRow& row, double width) {
  // A text of exactly kFoldedLines lines is shown whole and gets no button.
  return measured(row, width).contentLines > kFoldedLines;
}

int64_t HomeworkImageCell::textLayouts() { return measuredTextLayouts; }

// Rows that are already measured keep their own result; only rows without one for the asked width
// are measured again.
void HomeworkImageCell::forgetMeasuredRows() { rememberedRows().clear(); }

double HomeworkImageCell::heightForRow(const HomeworkRow& row, double width) {
  // With a summary of 40, no fold button, no photos or files and a scope of 17, the sum is 10 + 40
  // + 12 + 10 + 17 + 10 = 99. The fold button adds 25 and a right button 44.
  double height = kInset + bodyHeight(row, width, !row.unfolded);
  if (needsFold(row, width)) height += kUnflodHeight;
  height += 12 + photosHeight(row, width) + filesHeight(row, width) + 10;
  height += scopeHeight(row, width) + 10;
  if (row.rightButtonStyle != 0) height += kButtonHeight;
  return std::ceil(height);
}

HomeworkImageCell::HomeworkImageCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setSeparatorInset(EdgeInsets{0, 0, 0, 0});
  // The cell paints the row's white; the content view over it paints nothing of its own.
  View* content = contentView();
  contentLabel_ = new QKLAttributedLabel(content);
  contentLabel_->setTextFont(bodyFont());
  contentLabel_->setTextColor(colorWithRGB(0x333333));
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setLineBreakMode(LineBreakMode::kWordWrap);
  unflodButton_ = new Button(content);
  unflodButton_->setTitleFont(systemFont(14));
  unflodButton_->setTitleColor(colorWithRGB(0x42739a));
  unflodButton_->setTapAction([this] {
    if (!row_) return;
    // The state is flipped in the row before the block hears of it, so a height asked for from
    // within the block is the new one. The cell does not resize itself here.
    row_->unfolded = !row_->unfolded;
    if (unflodBlcok_) unflodBlcok_(row_->unfolded, row_->dataId);
  });
  imagesContentView_ = new View(content);
  // The photo views are a fixed set made once; layoutSubviews hides those a row does not need.
  // File buttons are instead made on demand.
  for (int i = 0; i < kPhotoViews; ++i) {
    auto* photo = new QKLTouchedImageView(imagesContentView_);
    photo->setContentMode(ContentMode::kScaleAspectFill);
    photo->setBackgroundColor(QColor(0xee, 0xee, 0xee));
    photo->hide();
    contentImages_.push_back(photo);
  }
  filesContentView_ = new View(content);
  rangeLabel_ = new Label(content);
  rangeLabel_->setTextFont(scopeFont());
  rangeLabel_->setTextColor(colorWithRGB(0x999999));
  rangeLabel_->setNumberOfLines(0);
  rangeLabel_->setLineBreakMode(LineBreakMode::kWordWrap);
  deleteButton_ = new Button(content);
  deleteButton_->setTitle("删除");
  deleteButton_->setAccessibleName("删除");
  deleteButton_->setTitleFont(systemFont(12));
  deleteButton_->setTitleColor(colorWithRGB(0x42739a));
  deleteButton_->setTapAction([this] {
    // The action is looked up at the tap, so each row can set its own, and a tap after it was
    // cleared does nothing.
    if (deleteAction_) deleteAction_();
  });
  buttonLine_ = new View(content);
  buttonLine_->setBackgroundColor(QColor(0xe5, 0xe5, 0xe5));
  confirmButton_ = new Button(content);
  confirmButton_->setTitleFont(systemFont(15));
  confirmButton_->setTapAction([this] {
    if (confirmAction_) confirmAction_();
  });
  setRightButtonStyle(0);
}

void HomeworkImageCell::refreshWithCellModel(std::shared_ptr<HomeworkRow> row) {
  row_ = std::move(row);
  // A null row leaves the views as they were, and layoutSubviews then places nothing of this cell.
  if (!row_) return;
  // Links are ranges of the text, so the old ones go before the text changes and the new ones are
  // added after it is set.
  contentLabel_->clearLinks();
  contentLabel_->setText(row_->content);
  for (const DetectedLink& link : row_->contentLinks) contentLabel_->addLink(link.link, link.location, link.length);
  rangeLabel_->setText(row_->scopeString.value_or(row_->dateString));
  deleteButton_->setVisible(row_->showDeletedButton);
  setRightButtonStyle(row_->rightButtonStyle);
  // Given back before new ones are taken, so that this row can use the very buttons the last one
  // had.
  releaseFileButtons();
  // One button per attachment, however many there are; buttons of earlier rows are used again.
  for (const auto& attachment : row_->attachments) {
    QKLFileButton* file = nullptr;
    if (!spareFileButtons_.empty()) {
      file = spareFileButtons_.back();
      spareFileButtons_.pop_back();
    } else {
      file = new QKLFileButton(filesContentView_);
    }
    file->setWithAttachment(attachment, [this](const std::string& url) {
      if (openFileBlock_) openFileBlock_(url);
    });
    file->show();
    fileButtons_.push_back(file);
  }
  setAccessibleName(QString::fromStdString(row_->content));
  setNeedsLayout();
}

void HomeworkImageCell::releaseFileButtons() {
  for (QKLFileButton* file : fileButtons_) {
    file->hide();
    // A spare button gets no attachment and an empty callback, so it holds on to nothing from the
    // earlier row.
    file->setWithAttachment(nullptr, {});
    spareFileButtons_.push_back(file);
  }
  fileButtons_.clear();
}

void HomeworkImageCell::setRightButtonStyle(int32_t style) {
  const char* title = nullptr;
  bool enabled = true;
  QColor color = kGreen;
  switch (style) {
    case 1:
      title = "确认完成";
      break;
    case 2:
      title = "已完成";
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
  // Any style but 0 shows the line, the same test by which heightForRow adds the button's height.
  buttonLine_->setVisible(style != 0);
  if (!title) return;
  confirmButton_->setTitle(title);
  confirmButton_->setAccessibleName(QString::fromUtf8(title));
  confirmButton_->setTitleColor(color);
  // Given for the disabled state as well, because style 2 disables the button and has its own
  // grey.
  confirmButton_->setTitleColor(color, ControlState::kDisabled);
  confirmButton_->setEnabled(enabled);
}

QMenu* HomeworkImageCell::showMenu() {
  // Without text there is nothing to copy; the null result tells contextMenuEvent that no menu was
  // opened.
  if (contentLabel_->text().isEmpty()) return nullptr;
  auto* menu = new QMenu(this);
  // popup returns at once and the menu deletes itself on closing, so a caller must not keep the
  // returned pointer beyond that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("复制"), this, [this] { copySummary(); });
  menu->popup(contentLabel_->mapToGlobal(contentLabel_->rect().bottomLeft()));
  return menu;
}

void HomeworkImageCell::copySummary() { QApplication::clipboard()->setText(contentLabel_->text()); }

void HomeworkImageCell::contextMenuEvent(QContextMenuEvent* event) {
  // A context click on one of the cell's buttons opens no copy menu.
  if (qobject_cast<QAbstractButton*>(childAt(event->pos()))) return;
  if (showMenu()) event->accept();
}

void HomeworkImageCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (QKLTouchedImageView* photo : contentImages_) {
    // Forgetting the url makes the next layout load again. If it stayed, a following row with the
    // same photo would count as loaded and keep the empty image set below.
    photo->setProperty("qklOrigin", QVariant());
    // Cancelled before the image is cleared, so that a load for the old row does not fill the view
    // later.
    photo->cancelImageLoad();
    photo->setImage(Image());
    photo->hide();
  }
  releaseFileButtons();
  contentLabel_->setText(QString());
  // The blocks belong to the row shown before, so whoever reuses the cell has to set them again.
  confirmAction_ = nullptr;
  deleteAction_ = nullptr;
  unflodBlcok_ = nullptr;
  openFileBlock_ = nullptr;
}

void HomeworkImageCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!row_) return;
  const double width = contentView()->width();
  const bool foldable = needsFold(*row_, width);
  // The label must be limited to the same number of lines that foldedHeight was measured for, or
  // the text and its box would not match.
  contentLabel_->setNumberOfLines(foldable && !row_->unfolded ? kFoldedLines : 0);
  const double summary = bodyHeight(*row_, width, !row_->unfolded);
  double y = kInset;
  contentLabel_->setGeometry(QRectF(kInset, y, width - 2 * kInset, summary).toRect());
  y += summary;
  unflodButton_->setVisible(foldable);
  if (foldable) {
    const char* title = row_->unfolded ? "收起" : "查看全文";
    unflodButton_->setTitle(title);
    unflodButton_->setAccessibleName(QString::fromUtf8(title));
    // The button is 21 high and centred in its slot of 25, which leaves 2 above and below.
    unflodButton_->setGeometry(QRectF(kInset, y + 2, 70, kUnflodHeight - 4).toRect());
    y += kUnflodHeight;
  }
  y += 12;
  const double images = photosHeight(*row_, width);
  imagesContentView_->setGeometry(QRectF(kInset, y, width - 2 * kInset, images).toRect());
  const std::vector<MediaFrame> photoFrames = noticePhotoFrames(row_->photoUrls.size(), width - 2 * kInset);
  for (size_t i = 0; i < contentImages_.size(); ++i) {
    QKLTouchedImageView* photo = contentImages_[i];
    // Views beyond the row's photos are hidden here, since the cell may have shown more of them
    // before.
    if (i >= photoFrames.size()) {
      photo->hide();
      continue;
    }
    const MediaFrame& f = photoFrames[i];
    // Frames are relative to imagesContentView_, which already carries the inset and y.
    photo->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
    // Each view gets the whole list of photos, not just its own url.
    photo->setPhotoUrls(row_->photoUrls);
    photo->show();
    const std::string& url = row_->photoUrls[i];
    // Layout passes repeat for the same row; noting the url on the view starts the load once per
    // photo. The url is noted even when there is no thumbnail, so that case is not tried again at
    // the next pass.
    if (photo->property("qklOrigin").toString().toStdString() != url) {
      photo->setProperty("qklOrigin", QString::fromStdString(url));
      if (auto thumbnail = thumbnailUrlWithOriginUrl(*photo, url)) qkl_setImageWithURL(*photo, *thumbnail);
    }
  }
  y += images;
  const double files = filesHeight(*row_, width);
  filesContentView_->setGeometry(QRectF(kInset, y, width - 2 * kInset, files).toRect());
  const std::vector<MediaFrame> fileFrames = noticeAttachmentFrames(nameWidths(*row_), width - 2 * kInset);
  // Bounded by both counts: the buttons date from the last refresh, while the frames are worked
  // out from the row now.
  for (size_t i = 0; i < fileButtons_.size() && i < fileFrames.size(); ++i) {
    const MediaFrame& f = fileFrames[i];
    fileButtons_[i]->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
  }
  y += files + 10;
  const double scopeWidth = width - (row_->showDeletedButton ? kInset + kDeleteWidth + kInset : 2 * kInset);
  const double scope = scopeHeight(*row_, width);
  rangeLabel_->setGeometry(QRectF(kInset, y, scopeWidth, scope).toRect());
  // Flush with the right edge, and raised by 5 to give a taller target than the text beside it. At
  // width 375 it starts at 323, and the scope label ends at 313.
  deleteButton_->setGeometry(QRectF(width - kDeleteWidth, y - 5, kDeleteWidth, 30).toRect());
  y += scope + 10;
  // A height of 0.5 can round to no pixel at all, depending on y; the added one keeps the line
  // visible.
  buttonLine_->setGeometry(QRectF(0, y, width, 0.5).toRect().adjusted(0, 0, 0, 1));
  // Style 0 gives the button no height, matching heightForRow, which adds nothing for it.
  confirmButton_->setGeometry(QRectF(0, y, width, row_->rightButtonStyle != 0 ? kButtonHeight : 0).toRect());
}

}  // namespace qkl
