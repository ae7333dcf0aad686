#ifndef QKL_NOTICES_QKLNOTICECELLMODEL_H_
#define QKL_NOTICES_QKLNOTICECELLMODEL_H_

#include <memory>

#include "notices/QKLHomeworkCellModel.h"

// A row of the notice list. Class and school notices number their ids separately, so a row is
// known by `isSchoolNotice` together with `dataId`. Archived like its base, then
// "isSchoolNotice".
// Plain data, main thread only.
class QKLNoticeCellModel : public QKLHomeworkCellModel {
 public:
  static constexpr const char* kClassName = "QKLNoticeCellModel";

  bool isSchoolNotice() const { return isSchoolNotice_; }
  void setIsSchoolNotice(bool school) { isSchoolNotice_ = school; }

  // Takes over the base's fields, then `isSchoolNotice` when `other` is a notice row.
  void updateWithCellModel(const QKLHomeworkCellModel& other, const qkl::NoticeRowMetrics& metrics) override;

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  static std::shared_ptr<QKLNoticeCellModel> initWithCoder(const qkl::ArchiveValue& coder);

 private:
  bool isSchoolNotice_ = false;
};

#endif  // QKL_NOTICES_QKLNOTICECELLMODEL_H_
