/*
 * Builds one row per pupil for a class and subject, counts the marks given to the checked rows,
 * and sends the non-zero counts as records. prepareReportDataWithClassId has to run first: it
 * finds the subject, makes the rows and groups them into sections. itemArray_ and
 * titleDicttionary_ share the same row objects, so a check or count changed through an index path
 * is also seen by the totals and by recordRportArray. submitting_ lets one submission run at a
 * time.
 */
#include "reports/QKLBehaveRecordViewModel.h"

#include <algorithm>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/ChinesePinyin.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"

namespace {

using ValueList = std::vector<std::shared_ptr<QKLPerformanceReportValue>>;

// Changes ASCII letters only and ignores the locale; any other byte passes through as it is.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

QKLBehaveRecordViewModel::QKLBehaveRecordViewModel(qkl::ReportServices services) : services_(std::move(services)) {}

// A submission may outlive the model. Its handlers reach alive_ through a weak pointer and stop
// touching members once this is false.
QKLBehaveRecordViewModel::~QKLBehaveRecordViewModel() { *alive_ = false; }

void QKLBehaveRecordViewModel::prepareReportDataWithClassId(int64_t classId, int64_t subjectId) {
  classId_ = classId;
  subjectedId_ = subjectId;
  auto configs = services_.cachedBehaviourConfig();
  std::shared_ptr<QKLPerformanceReportConfig> config;
  if (configs) {
    if (auto found = configs->find(classId); found != configs->end()) config = found->second;
  }
  auto classInfo = services_.classInfoWithId ? services_.classInfoWithId(classId) : nullptr;
  // The match is on the compatible subject id, the same id the category list hands out, and the
  // first match wins.
  if (config && config->subjectList()) {
    for (const auto& candidate : *config->subjectList()) {
      if (candidate && candidate->compatibleSubjectId() == subjectId) {
        subject_ = candidate;
        break;
      }
    }
  }
  // Without a subject no rows are made and the sections are not regrouped.
  if (!subject_) return;

  if (classInfo && classInfo->students()) {
    for (const auto& student : *classInfo->students()) {
      if (!student) continue;
      auto copy = subject_->copy();
      // The vector is new, so changing one pupil's list does not change another's; the value
      // objects inside it are still the shared ones.
      if (copy->supportValues()) copy->setValues(std::make_shared<ValueList>(*copy->supportValues()));
      auto report = std::make_shared<QKLPerformanceReport>(qkl::kNoDefaults);
      report->setSubjects(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportSubject>>>(1, copy));
      report->setStudent(std::make_shared<QKLStudent>(*student));
      reports_.push_back(report);
    }
  }

  // Rows are made from the reports, whose student is set for each one above, so student needs no
  // null test here.
  for (const auto& report : reports_) {
    auto row = std::make_shared<QKLPerformanceCellModel>();
    const auto& student = report->student();
    row->title = student->studentName();
    row->studentId = student->studentId();
    row->seatName = student->seatName();
    row->subTitle = row->seatName && !row->seatName->empty() ? *row->seatName : std::string();
    row->subjectId = subjectId;
    const auto& first = report->subjects()->front();
    if (first && first->values()) {
      for (const auto& value : *first->values()) {
        // Skipping a null value closes the gap: a list of null, A, B gives A position 0 and B
        // position 1, and give() counts by these positions.
        if (!value) continue;
        ImageItem item;
        item.url = value->iconPresentationURL();
        item.type = value->type();
        item.localImageName = localImageNameWithType(item.type);
        row->imageItemArray.push_back(std::move(item));
      }
    }
    itemArray_.push_back(row);
  }
  prepareTableViewData();
}

void QKLBehaveRecordViewModel::prepareTableViewData() {
  titleDicttionary_.clear();
  // One pupil with a seat name is enough to put the whole class into a single untitled section, in
  // itemArray_ order and without sorting by name.
  const bool seatMode = std::any_of(itemArray_.begin(), itemArray_.end(),
                                    [](const Row& row) { return row->seatName && !row->seatName->empty(); });
  if (seatMode) {
    titleDicttionary_[""] = itemArray_;
    sortKeysArray_ = std::vector<std::string>{""};
    return;
  }
  for (const auto& row : itemArray_) {
    // Stays the key for a missing or empty name, and for a name whose pinyin comes back empty.
    std::string key = kOtherKey;
    if (row->title && !row->title->empty()) {
      const char first = (*row->title)[0];
      // A byte below 0x80 is a whole ASCII character and serves as the key itself, so "anna" and
      // "Anna" both go under "A". A higher byte is only part of a UTF-8 character, so the name
      // goes through pinyin first.
      if (static_cast<unsigned char>(first) < 0x80) {
        key = std::string(1, upper(first));
      } else {
        std::string pinyin = qkl::convertChineseToPinyin(*row->title);
        // A name whose pinyin starts with "wang" goes under "W". The full pinyin is kept as the
        // sort key, so the order within a section follows more than the first letter.
        if (!pinyin.empty()) key = std::string(1, upper(pinyin[0]));
        row->sortKey = std::move(pinyin);
      }
    }
    titleDicttionary_[key].push_back(row);
  }
  std::vector<std::string> keys;
  for (auto& [key, rows] : titleDicttionary_) {
    keys.push_back(key);
    // A row without a sort key compares by its name, so the order is a strict weak one.
    auto sortText = [](const Row& row) -> const std::string& {
      static const std::string kNone;
      if (row->sortKey && !row->sortKey->empty()) return *row->sortKey;
      return row->title ? *row->title : kNone;
    };
    // Pupils with equal sort text keep their order from the class list, because the sort is
    // stable.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return sortText(a) < sortText(b); });
  }
  sortKeysArray_ = std::move(keys);  // the map keeps them in plain string order
}

std::optional<std::string> QKLBehaveRecordViewModel::titleName() const {
  return subject_ ? subject_->subjectName() : std::nullopt;
}

// Looks the configuration up again on each call, so the icon follows the cached configuration at
// that moment, while subject_ stays as prepared.
std::optional<std::string> QKLBehaveRecordViewModel::defaultPresentImageUrlString() const {
  auto configs = services_.cachedBehaviourConfig();
  if (!configs) return std::nullopt;
  auto found = configs->find(classId_);
  if (found == configs->end() || !found->second || !found->second->defaultOperationType()) return std::nullopt;
  return found->second->defaultOperationType()->iconPresentationURL();
}

int QKLBehaveRecordViewModel::numberOfSections() const {
  return sortKeysArray_ ? static_cast<int>(sortKeysArray_->size()) : 0;
}

std::optional<std::string> QKLBehaveRecordViewModel::sectionTitleForSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return std::nullopt;
  return (*sortKeysArray_)[static_cast<size_t>(section)];
}

int QKLBehaveRecordViewModel::heightForHeaderForSection(int) const {
  // The height is 0 only for the single untitled section of seat mode. The size test comes first
  // because front() needs an existing, non-empty key list; with no sections the answer is 24.
  return numberOfSections() == 1 && sortKeysArray_->front().empty() ? 0 : 24;
}

// Goes from section number to key to rows. The pointer leads into titleDicttionary_ and is good
// only until the sections are grouped again, so callers use it at once; null means the section is
// out of range.
const std::vector<QKLBehaveRecordViewModel::Row>* QKLBehaveRecordViewModel::sectionRows(int section) const {
  auto key = sectionTitleForSection(section);
  if (!key) return nullptr;
  auto found = titleDicttionary_.find(*key);
  return found == titleDicttionary_.end() ? nullptr : &found->second;
}

int QKLBehaveRecordViewModel::numberOfRecordItemsInSection(int section) const {
  const auto* rows = sectionRows(section);
  return rows ? static_cast<int>(rows->size()) : 0;
}

// Gives the shared row itself, not a copy, which is how reverseRecordStatusForIndexPath changes
// the list; null outside the rows.
QKLBehaveRecordViewModel::Row QKLBehaveRecordViewModel::cellModelForIndexPath(IndexPath indexPath) const {
  const auto* rows = sectionRows(indexPath.section);
  if (!rows || indexPath.row < 0 || indexPath.row >= static_cast<int>(rows->size())) return nullptr;
  return (*rows)[static_cast<size_t>(indexPath.row)];
}

bool QKLBehaveRecordViewModel::cellCheckedStatusForIndexPath(IndexPath indexPath) const {
  auto row = cellModelForIndexPath(indexPath);
  return row && row->isChecked;
}

std::optional<std::string> QKLBehaveRecordViewModel::cellTitleForIndexPath(IndexPath indexPath) const {
  auto row = cellModelForIndexPath(indexPath);
  return row ? row->title : std::nullopt;
}

std::string QKLBehaveRecordViewModel::cellSubTitleForIndexPath(IndexPath indexPath) const {
  auto row = cellModelForIndexPath(indexPath);
  return row ? row->subTitle : std::string();
}

bool QKLBehaveRecordViewModel::isHideSeparatorForIndexPath(IndexPath indexPath) const {
  const auto* rows = sectionRows(indexPath.section);
  // True for the last row of a section: with 3 rows, row 2. A section out of range gives false.
  return rows && indexPath.row == static_cast<int>(rows->size()) - 1;
}

void QKLBehaveRecordViewModel::reverseRecordStatusForIndexPath(IndexPath indexPath) {
  if (auto row = cellModelForIndexPath(indexPath)) row->isChecked = !row->isChecked;
}

void QKLBehaveRecordViewModel::updateAllRecordStatus(bool checked) {
  for (const auto& row : itemArray_) row->isChecked = checked;
}

// Adds one mark at this position of every checked row, then clears all the checks, even where a
// row has no item at the position. Two rounds with the same pupil checked bring that count to 2.
// The position is a place in imageItemArray, not a value type.
void QKLBehaveRecordViewModel::give(size_t position) {
  for (const auto& row : itemArray_) {
    if (row->isChecked && position < row->imageItemArray.size()) ++row->imageItemArray[position].value;
    row->isChecked = false;
  }
}

void QKLBehaveRecordViewModel::giveNegativeRecord() { give(0); }
void QKLBehaveRecordViewModel::givePositiveRecord() { give(1); }

int QKLBehaveRecordViewModel::checkedItemCount() const {
  return static_cast<int>(std::count_if(itemArray_.begin(), itemArray_.end(), [](const Row& row) { return row->isChecked; }));
}

// Tests for any count other than 0, the same condition by which recordRportArray picks what to
// send; ishasAtLeastOneRecord asks for a count above 0.
bool QKLBehaveRecordViewModel::hasUnSubmitData() const {
  return std::any_of(itemArray_.begin(), itemArray_.end(), [](const Row& row) {
    return std::any_of(row->imageItemArray.begin(), row->imageItemArray.end(), [](const ImageItem& i) { return i.value != 0; });
  });
}

bool QKLBehaveRecordViewModel::ishasAtLeastOneRecord() const {
  return std::any_of(itemArray_.begin(), itemArray_.end(), [](const Row& row) {
    return std::any_of(row->imageItemArray.begin(), row->imageItemArray.end(), [](const ImageItem& i) { return i.value > 0; });
  });
}

std::optional<std::string> QKLBehaveRecordViewModel::localImageNameWithType(int64_t type) {
  if (type == 0) return "flower";
  if (type == 1) return "anger";
  return std::nullopt;
}

// Makes one record per pupil and value with a count, not one per mark: a pupil with counts 2 and 0
// yields a single record with value 2.
std::vector<std::shared_ptr<QKLPerformanceReportRecord>> QKLBehaveRecordViewModel::recordRportArray() const {
  std::vector<std::shared_ptr<QKLPerformanceReportRecord>> records;
  // A subject above 255 is only known by its 64-bit id; the 8-bit one stays for older services.
  const int64_t subjectId64 = subject_ && subject_->subjectId64() >= 1 ? subject_->subjectId64() : 0;
  for (const auto& row : itemArray_) {
    for (const auto& item : row->imageItemArray) {
      if (item.value == 0) continue;
      auto value = std::make_shared<QKLPerformanceReportValue>(qkl::kNoDefaults);
      value->setType(static_cast<uint8_t>(item.type & 0xFF));
      value->setValue(item.value);
      auto record = std::make_shared<QKLPerformanceReportRecord>(qkl::kNoDefaults);
      record->setReportValue(value);
      // Only the low 8 bits fit here: subject 300 becomes 44, and the 64-bit id set below tells it
      // apart from a real 44.
      record->setSubjectId(static_cast<uint8_t>(row->subjectId & 0xFF));
      record->setStudentId(row->studentId);
      if (subjectId64 >= 1) record->setSubjectId64(subjectId64);
      records.push_back(record);
    }
  }
  return records;
}

qkl::Signal<bool> QKLBehaveRecordViewModel::recordReportSignal() {
  std::weak_ptr<bool> alive = alive_;
  // The records are gathered on subscription, not when the signal is made, so marks given in
  // between are included.
  return qkl::Signal<bool>::create([this, alive](const qkl::Subscriber<bool>& subscriber) {
    auto live = alive.lock();
    // Completion without a value also stands for nothing sent, so a subscriber cannot tell the two
    // apart by the completion alone.
    if (!live || !*live || submitting_ || !services_.send) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLRecordPerformanceReportReq>();
    request->setRecords(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportRecord>>>(recordRportArray()));
    submitting_ = true;
    // Frees the model for the next submission and answers whether it still exists; on false the
    // caller must not touch members.
    auto finish = [this, alive] {
      auto live = alive.lock();
      if (!live || !*live) return false;
      submitting_ = false;
      return true;
    };
    return services_.send(request).take(1).subscribe(
        [this, finish, subscriber](const std::shared_ptr<qkl::ProtocolStruct>&) {
          if (!finish()) return;
          // The screen may leave, and drop this model, on the completion: the announcement
          // must not need it.
          QKLBehaveRecordManager* manager = services_.recordManager;
          const int64_t classId = classId_;
          subscriber.sendCompleted();
          if (manager) manager->behaveRecordSucessd().sendNext({classId});
        },
        [finish, subscriber](const qkl::Error& error) {
          finish();
          // The counts are left in place on an error, so subscribing again sends the same marks.
          subscriber.sendError(error);
        },
        [finish, subscriber] {
          // Also reached when the service completes without a reply; the flag is released, but no
          // class is announced.
          finish();
          subscriber.sendCompleted();
        });
  });
}
