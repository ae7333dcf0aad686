#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"

#include <QWidget>
#include <string>
#include <unordered_map>

#include "common/DateFormatters.h"
#include "homework/QKLRefreshUIProtocol.h"
#include "homework/ReviewRowLayout.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TableViewCell.h"

namespace qkl {

namespace {

// Qt's measurer that remembers what it measured, by text, font and width: the review rows repeat
// their captions, results and notes over many homework and over each opening of the list. Dropped
// whole once it holds more texts than a long list has. Main thread only.
class RememberingMeasurer final : public TextMeasurer {
 public:
  Size sizeOfText(std::string_view text, const Font& font, double maxWidth) const override {
    // The sizes and flags as their bytes, then the family and the text.
    std::string key;
    key.reserve(sizeof(double) * 2 + 3 + font.family.size() + text.size());
    key.append(reinterpret_cast<const char*>(&maxWidth), sizeof(double));
    key.append(reinterpret_cast<const char*>(&font.pointSize), sizeof(double));
    key += font.bold ? 'b' : '-';
    key += font.charWrap ? 'c' : '-';
    key += font.family;
    key += '\x1f';
    key += text;
    if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
    const Size size = measurer_.sizeOfText(text, font, maxWidth);
    if (sizes_.size() >= kRemembered) sizes_.clear();
    sizes_.emplace(std::move(key), size);
    return size;
  }
  LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth, int maxLines) const override {
    return measurer_.sizeOfTextInLines(text, font, maxWidth, maxLines);
  }

 private:
  static constexpr size_t kRemembered = 20000;
  QtTextMeasurer measurer_;
  mutable std::unordered_map<std::string, Size> sizes_;
};

}  // namespace

int64_t QKLHomeworkCheckingCellLayoutManager::layouts_ = 0;

int64_t QKLHomeworkCheckingCellLayoutManager::layouts() { return layouts_; }

QKLHomeworkCheckingCellLayoutManager::QKLHomeworkCheckingCellLayoutManager(std::function<void(int64_t)> openTutor)
    : openTutor_(std::move(openTutor)) {}

std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> QKLHomeworkCheckingCellLayoutManager::serviceIntroductionLayoutManager() {
  auto manager = std::make_shared<QKLHomeworkCheckingCellLayoutManager>();
  manager->isServiceIntroduction_ = true;
  return manager;
}

std::string QKLHomeworkCheckingCellLayoutManager::identifierForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return "";
  return containers_[static_cast<size_t>(row)].identifer;
}

double QKLHomeworkCheckingCellLayoutManager::heightForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return containers_[static_cast<size_t>(row)].itemHeight;
}

void QKLHomeworkCheckingCellLayoutManager::configCell(TableViewCell* cell, int64_t row, TableView*) {
  const std::string identifier = identifierForRow(row);
  if (identifier != kContentCellId && identifier != kAdditionCellId && identifier != kResultCellId &&
      identifier != kAudioCellId && identifier != kHeaderCellId) {
    return;
  }
  if (auto* refreshing = dynamic_cast<QKLRefreshUIProtocol*>(cell)) {
    refreshing->refreshUIWithModel(containers_[static_cast<size_t>(row)].content);
  }
}

void QKLHomeworkCheckingCellLayoutManager::layoutWithContainer(QWidget* container) {
  const double width = container ? container->width() : 375;
  // Rows measured for this width are kept; the introduction does not depend on it.
  if (hasLayout_ && (isServiceIntroduction_ || width == measuredWidth_)) return;
  hasLayout_ = true;
  measuredWidth_ = width;
  ++layouts_;
  if (isServiceIntroduction_) {
    containers_ = reviewIntroductionRows();
    return;
  }
  containers_.clear();
  if (!homework_) return;
  static const RememberingMeasurer measurer;
  std::weak_ptr<bool> alive = alive_;
  auto open = openTutor_;
  containers_ = reviewRowsForHomework(*homework_, width, measurer,
                                      DateFormatters::shared().chineseDateWithWeedDayFormatter(),
                                      [alive, open](int64_t teacherId) {
                                        // Nothing once the rows are gone.
                                        if (alive.lock() && open) open(teacherId);
                                      });
}

}  // namespace qkl
