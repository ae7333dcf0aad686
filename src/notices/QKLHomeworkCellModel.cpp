/*
 * Measures the rows of the homework and notice lists, and copies, archives and restores them.
 * cellHeight() is the entry for measuring: it feeds the row's own fields to
 * caculateHeightWithContentString, which also sets the heights of the text, image and file areas
 * and may fold a long text, and then caches the sum. Changing the fold state clears that cache.
 * The notice row builds on the base row by adding its school flag to copying, encoding and
 * decoding, and both classes register their decoders under their class names.
 */
#include "notices/QKLHomeworkCellModel.h"

#include <algorithm>

#include "notices/QKLNoticeCellModel.h"

namespace qkl {

namespace {

constexpr double kBodyLineSpacing = 6;  // the body style's
constexpr double kTextInset = 20;
constexpr double kDeleteButtonRoom = 72;
constexpr double kMinScopeHeight = 20;
constexpr double kButtonHeight = 44;
constexpr double kFoldedTextGap = 47;  // the unfold row's 25 points above the plain gap
constexpr double kTextGap = 22;

}  // namespace

Font noticeBodyFont() {
  Font font;
  font.pointSize = 14;
  font.charWrap = true;
  return font;
}

Font noticeScopeFont() {
  Font font;
  font.pointSize = 12;
  return font;
}

// Spacing falls only between lines: three lines measured at 50 points give 50 + 6 * 2 = 62, and a
// single line adds nothing. Zero lines return early, as the formula would go below the measured
// height.
double noticeBodyHeight(const LimitedSize& measured) {
  if (measured.lines <= 0) return 0;
  return measured.size.height + kBodyLineSpacing * (measured.lines - 1);
}

}  // namespace qkl

double QKLHomeworkCellModel::caculateHeightWithContentString(const std::optional<qkl::AttributedText>& content,
                                                             const std::optional<std::string>& classString,
                                                             int64_t imageCount, int64_t attachmentCount,
                                                             bool showDeletedButton,
                                                             const qkl::NoticeRowMetrics& metrics) {
  const double width = metrics.screenWidth;
  double fullHeight = 0;
  double limitedHeight = 0;
  bool foldable = false;
  // Without text or a measurer the text area stays 0 high and the row cannot fold.
  if (content && !content->text.empty() && metrics.measurer) {
    const qkl::Font font = qkl::noticeBodyFont();
    fullHeight = qkl::noticeBodyHeight(metrics.measurer->sizeOfTextInLines(content->text, font, width - qkl::kTextInset, 0));
    // The second pass stops at kFoldedLines. Its `cut` flag decides on folding, not a comparison
    // of the two heights.
    const qkl::LimitedSize limited =
        metrics.measurer->sizeOfTextInLines(content->text, font, width - qkl::kTextInset, kFoldedLines);
    limitedHeight = qkl::noticeBodyHeight(limited);
    foldable = limited.cut;
  }
  double textHeight = fullHeight;
  double textGap = qkl::kTextGap;
  if (foldable) {
    textGap = qkl::kFoldedTextGap;
    // Only the untouched state 0 becomes folded, so a row already unfolded (2) keeps its full
    // height when it is measured again.
    if (unflodContentType_ == 0) unflodContentType_ = 1;
    textHeight = unflodContentType_ == 1 ? limitedHeight : fullHeight;
  }
  summaryContentHeight_ = static_cast<float>(textHeight);

  double images = 0;
  // The area grows in steps of 105: one to three photos take 105, four take 210, and five or more
  // take 315, however many there are.
  if (imageCount >= 5) {
    images = 315;
  } else if (imageCount == 4) {
    images = 210;
  } else if (imageCount >= 1) {
    images = 105;
  }
  imageContentHeight_ = static_cast<float>(images);
  // Two attachments take 35 * 2 + 5 = 75; none take nothing, not even the extra 5.
  const double files = attachmentCount >= 1 ? 35.0 * static_cast<double>(attachmentCount) + 5 : 0;
  fileContentHeight_ = static_cast<float>(files);

  double scope = 0;
  if (classString) {
    // The delete button takes room from the scope line: on a 375 point screen the line gets 303
    // points with it and 355 without, so it may wrap sooner.
    const double scopeWidth = width - (showDeletedButton ? qkl::kDeleteButtonRoom : qkl::kTextInset);
    const double measured =
        metrics.measurer ? metrics.measurer->sizeOfText(*classString, qkl::noticeScopeFont(), scopeWidth).height : 0;
    scope = std::max(measured, qkl::kMinScopeHeight);
  }
  // A 100 point unfolded text with two photos, one attachment and a 20 point scope line gives 100
  // + 22 + 105 + 40 + 10 + 20 + 10 = 307, or 351 with a button style set.
  double height = textHeight + textGap + images + files + 10 + scope + 10;
  if (rightButtonStyle_ != 0) height += qkl::kButtonHeight;
  return height;
}

float QKLHomeworkCellModel::cellHeight(const qkl::NoticeRowMetrics& metrics) {
  // A cached height is returned whatever `metrics` holds, so after a change of contents or screen
  // width the cache must be set to 0 first.
  if (cellHeight_ > 0) return cellHeight_;
  cellHeight_ = static_cast<float>(caculateHeightWithContentString(
      contentString_, scopeString_, photoUrls_ ? static_cast<int64_t>(photoUrls_->size()) : 0,
      attachments_ ? static_cast<int64_t>(attachments_->size()) : 0, showDeletedButton_, metrics));
  return cellHeight_;
}

void QKLHomeworkCellModel::setUnflodContentType(uint64_t type, const qkl::NoticeRowMetrics& metrics) {
  unflodContentType_ = type;
  // Without this reset cellHeight() would hand back the height of the previous fold state.
  cellHeight_ = 0;
  cellHeight(metrics);
}

void QKLHomeworkCellModel::updateWithCellModel(const QKLHomeworkCellModel& other, const qkl::NoticeRowMetrics& metrics) {
  dataId_ = other.dataId_;
  cellHeight_ = other.cellHeight_;
  imageContentHeight_ = other.imageContentHeight_;
  fileContentHeight_ = other.fileContentHeight_;
  showDeletedButton_ = other.showDeletedButton_;
  setUnflodContentType(other.unflodContentType_, metrics);
  dateString_ = other.dateString_;
  scopeString_ = other.scopeString_;
  contentString_ = other.contentString_;
  // The links, photos and attachments are held by shared pointer, so both rows refer to the same
  // lists afterwards.
  contentLinks_ = other.contentLinks_;
  photoUrls_ = other.photoUrls_;
  attachments_ = other.attachments_;
  rightButtonStyle_ = other.rightButtonStyle_;
}

void QKLHomeworkCellModel::encodeWithCoder(qkl::ArchiveValue& coder) const {
  // The key names must match those in decodeBase. A key renamed on one side would silently read as
  // its default, because a missing key is no error.
  coder.setField("dataId", qkl::ArchiveValue::integer(dataId_));
  coder.setField("showDeletedButton", qkl::ArchiveValue::boolean(showDeletedButton_));
  coder.setField("dateString", qkl::archiveEncode(dateString_));
  coder.setField("scopeString", qkl::archiveEncode(scopeString_));
  coder.setField("contentString",
                 contentString_ ? qkl::ArchiveValue::string(contentString_->text) : qkl::ArchiveValue());
  coder.setField("contentLinks", qkl::archiveEncode(contentLinks_));
  coder.setField("photoUrls", qkl::archiveEncode(photoUrls_));
  coder.setField("attachments", qkl::archiveEncode(attachments_));
  coder.setField("rightButtonStyle", qkl::ArchiveValue::integer(rightButtonStyle_));
}

namespace {

// Sets `*field` from `coder`'s key when present; false when the key holds another kind.
template <class T>
bool decodeField(const qkl::ArchiveValue& coder, const char* key, T* field) {
  const qkl::ArchiveValue* value = coder.field(key);
  // A missing or null key counts as success and leaves the field at the value it had.
  if (!value || value->isNull()) return true;
  std::optional<T> decoded = qkl::archiveDecode<T>(*value);
  if (!decoded) return false;
  *field = std::move(*decoded);
  return true;
}

}  // namespace

bool QKLHomeworkCellModel::decodeBase(const qkl::ArchiveValue& coder, QKLHomeworkCellModel& model) {
  std::optional<std::string> content;
  // Reading stops at the first key of the wrong kind, with the earlier fields already written, so
  // callers drop the model when this fails.
  const bool read = decodeField(coder, "dataId", &model.dataId_) &&
                    decodeField(coder, "showDeletedButton", &model.showDeletedButton_) &&
                    decodeField(coder, "dateString", &model.dateString_) &&
                    decodeField(coder, "scopeString", &model.scopeString_) &&
                    decodeField(coder, "contentString", &content) &&
                    decodeField(coder, "contentLinks", &model.contentLinks_) &&
                    decodeField(coder, "photoUrls", &model.photoUrls_) &&
                    decodeField(coder, "attachments", &model.attachments_) &&
                    decodeField(coder, "rightButtonStyle", &model.rightButtonStyle_);
  if (!read) return false;
  if (content) {
    // Only plain text was archived, so the body style is applied again here.
    QKLLinkText text;
    text.setText(*content);
    model.contentString_ = qkl::bodyAttributeString(text);
  }
  return true;
}

std::shared_ptr<QKLHomeworkCellModel> QKLHomeworkCellModel::initWithCoder(const qkl::ArchiveValue& coder) {
  auto model = std::make_shared<QKLHomeworkCellModel>();
  if (!decodeBase(coder, *model)) return nullptr;
  return model;
}

void QKLNoticeCellModel::updateWithCellModel(const QKLHomeworkCellModel& other, const qkl::NoticeRowMetrics& metrics) {
  QKLHomeworkCellModel::updateWithCellModel(other, metrics);
  // The other row may be a plain homework row, which has no school flag; this row then keeps its
  // own.
  if (const auto* notice = dynamic_cast<const QKLNoticeCellModel*>(&other)) isSchoolNotice_ = notice->isSchoolNotice_;
}

void QKLNoticeCellModel::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLHomeworkCellModel::encodeWithCoder(coder);
  coder.setField("isSchoolNotice", qkl::ArchiveValue::boolean(isSchoolNotice_));
}

std::shared_ptr<QKLNoticeCellModel> QKLNoticeCellModel::initWithCoder(const qkl::ArchiveValue& coder) {
  auto model = std::make_shared<QKLNoticeCellModel>();
  if (!decodeBase(coder, *model) || !decodeField(coder, "isSchoolNotice", &model->isSchoolNotice_)) return nullptr;
  return model;
}

bool qklRegisterNoticeCellModels() {
  // Runs during start-up for each source file that includes the header; the function-local static
  // lets only the first call register the classes.
  static const bool registered = [] {
    qkl::ArchiveRegistry::registerClass(QKLHomeworkCellModel::kClassName, [](const qkl::ArchiveValue& coder) {
      // A failed decode gives a null pointer, and the cast passes it on as null.
      return std::static_pointer_cast<qkl::Archivable>(QKLHomeworkCellModel::initWithCoder(coder));
    });
    qkl::ArchiveRegistry::registerClass(QKLNoticeCellModel::kClassName, [](const qkl::ArchiveValue& coder) {
      return std::static_pointer_cast<qkl::Archivable>(QKLNoticeCellModel::initWithCoder(coder));
    });
    return true;
  }();
  return registered;
}
