#ifndef QKL_NOTICES_QKLHOMEWORKCELLMODEL_H_
#define QKL_NOTICES_QKLHOMEWORKCELLMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/QKLLinkTextAddition.h"
#include "common/TextStyle.h"
#include "foundation/KeyedArchive.h"
#include "notices/NoticeRowMetrics.h"
#include "protocol/notices/NoticesTypes.h"

// One row of the homework or notice list: what the row shows and the heights it takes, cached
// once measured. Long texts fold to 12 lines (`unflodContentType` 1) and unfold (2); a text of
// 12 lines or fewer stays at 0.
//
// Archived with the keys "dataId", "showDeletedButton", "dateString", "scopeString",
// "contentString" (the body's plain text, read back in the body style), "contentLinks",
// "photoUrls", "attachments" and "rightButtonStyle"; a missing key reads as its default (an
// archive written before "dataId" existed gives 0). Heights and the fold state are not archived:
// a row read back measures itself on first use.
//
// Right-hand button styles: 0 none, 1 to confirm, 2 confirmed, 3 feedback to look at; any other
// non-zero style draws no button but keeps its height.
// Plain data, main thread only.
class QKLHomeworkCellModel : public qkl::Archivable {
 public:
  static constexpr const char* kClassName = "QKLHomeworkCellModel";
  static constexpr int kFoldedLines = 12;
  using Attachments = std::vector<std::shared_ptr<QKLAttachment>>;

  QKLHomeworkCellModel() = default;
  ~QKLHomeworkCellModel() override = default;

  // The row's height for these contents, measured with `metrics`. Sets the three area heights
  // and turns a fold state of 0 into 1 when the text needs more than 12 lines.
  double caculateHeightWithContentString(const std::optional<qkl::AttributedText>& content,
                                         const std::optional<std::string>& classString, int64_t imageCount,
                                         int64_t attachmentCount, bool showDeletedButton,
                                         const qkl::NoticeRowMetrics& metrics);

  // The cached height, measured from the row's own fields when none is cached.
  float cellHeight(const qkl::NoticeRowMetrics& metrics);
  // The cached height as it is (0 before the first measurement).
  float storedCellHeight() const { return cellHeight_; }
  // 0 makes the next cellHeight() measure again.
  void setCellHeight(float height) { cellHeight_ = height; }

  // Stores the fold state, then measures the row again at once.
  void setUnflodContentType(uint64_t type, const qkl::NoticeRowMetrics& metrics);
  uint64_t unflodContentType() const { return unflodContentType_; }

  // Takes over another row of the same item (all but the text area's height; the fold state
  // through setUnflodContentType, which measures with this row's fields as they are then).
  virtual void updateWithCellModel(const QKLHomeworkCellModel& other, const qkl::NoticeRowMetrics& metrics);

  int64_t dataId() const { return dataId_; }
  void setDataId(int64_t id) { dataId_ = id; }
  float imageContentHeight() const { return imageContentHeight_; }
  float summaryContentHeight() const { return summaryContentHeight_; }
  float fileContentHeight() const { return fileContentHeight_; }
  bool showDeletedButton() const { return showDeletedButton_; }
  void setShowDeletedButton(bool show) { showDeletedButton_ = show; }
  const std::optional<std::string>& dateString() const { return dateString_; }
  void setDateString(std::optional<std::string> text) { dateString_ = std::move(text); }
  const std::optional<std::string>& scopeString() const { return scopeString_; }
  void setScopeString(std::optional<std::string> text) { scopeString_ = std::move(text); }
  const std::optional<qkl::AttributedText>& contentString() const { return contentString_; }
  void setContentString(std::optional<qkl::AttributedText> text) { contentString_ = std::move(text); }
  const std::shared_ptr<qkl::QKLLinkList>& contentLinks() const { return contentLinks_; }
  void setContentLinks(std::shared_ptr<qkl::QKLLinkList> links) { contentLinks_ = std::move(links); }
  const std::shared_ptr<std::vector<std::string>>& photoUrls() const { return photoUrls_; }
  void setPhotoUrls(std::shared_ptr<std::vector<std::string>> urls) { photoUrls_ = std::move(urls); }
  const std::shared_ptr<Attachments>& attachments() const { return attachments_; }
  void setAttachments(std::shared_ptr<Attachments> attachments) { attachments_ = std::move(attachments); }
  int64_t rightButtonStyle() const { return rightButtonStyle_; }
  void setRightButtonStyle(int64_t style) { rightButtonStyle_ = style; }

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  // A row from its archived fields; nullptr when a key holds a value of the wrong kind.
  static std::shared_ptr<QKLHomeworkCellModel> initWithCoder(const qkl::ArchiveValue& coder);

 protected:
  // Reads the base keys into `model`; false when one holds a value of the wrong kind.
  static bool decodeBase(const qkl::ArchiveValue& coder, QKLHomeworkCellModel& model);

 private:
  int64_t dataId_ = 0;
  float cellHeight_ = 0;
  float imageContentHeight_ = 0;
  float summaryContentHeight_ = 0;
  float fileContentHeight_ = 0;
  bool showDeletedButton_ = false;
  uint64_t unflodContentType_ = 0;
  std::optional<std::string> dateString_;
  std::optional<std::string> scopeString_;
  std::optional<qkl::AttributedText> contentString_;
  std::shared_ptr<qkl::QKLLinkList> contentLinks_;
  std::shared_ptr<std::vector<std::string>> photoUrls_;
  std::shared_ptr<Attachments> attachments_;
  int64_t rightButtonStyle_ = 0;
};

namespace qkl {

// The body font of the rows (the app's body style) and the font of their scope line, as the
// row's labels draw them.
Font noticeBodyFont();
Font noticeScopeFont();
// The body's drawn height: the measured lines plus the style's spacing between them.
double noticeBodyHeight(const LimitedSize& measured);

}  // namespace qkl

// Registers the row models with the archive registry (once); every file that includes this
// header runs it, so stored rows always decode.
bool qklRegisterNoticeCellModels();
namespace {
[[maybe_unused]] const bool kQklNoticeCellModelsRegistered = qklRegisterNoticeCellModels();
}  // namespace

#endif  // QKL_NOTICES_QKLHOMEWORKCELLMODEL_H_
