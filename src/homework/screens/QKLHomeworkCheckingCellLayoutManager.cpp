#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"

#include <QWidget>

#include "common/DateFormatters.h"
#include "homework/QKLRefreshUIProtocol.h"
#include "homework/ReviewRowLayout.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TableViewCell.h"

namespace qkl {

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
  if (hasLayout_) return;
  hasLayout_ = true;
  if (isServiceIntroduction_) {
    containers_ = reviewIntroductionRows();
    return;
  }
  containers_.clear();
  if (!homework_) return;
  static const QtTextMeasurer measurer;
  std::weak_ptr<bool> alive = alive_;
  auto open = openTutor_;
  containers_ = reviewRowsForHomework(*homework_, container ? container->width() : 375, measurer,
                                      DateFormatters::shared().chineseDateWithWeedDayFormatter(),
                                      [alive, open](int64_t teacherId) {
                                        // Nothing once the rows are gone.
                                        if (alive.lock() && open) open(teacherId);
                                      });
}

}  // namespace qkl
