#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCELLLAYOUTMANAGER_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCELLLAYOUTMANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/CellLayout.h"
#include "common/LayoutContainer.h"

class ZQHomework;

namespace qkl {

// The rows of one reviewed homework in the review list (one table section), or, in its
// introduction variant, the one row that introduces the service. Rows and heights are computed
// at the first layout pass at the container's width, and again only for another width; scrolling
// and reloads only read them.
// Main thread only.
class QKLHomeworkCheckingCellLayoutManager : public CellLayout {
 public:
  // `openTutor` opens a tutor's profile by id (the tutor row's avatar).
  explicit QKLHomeworkCheckingCellLayoutManager(std::function<void(int64_t teacherId)> openTutor = {});
  static std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> serviceIntroductionLayoutManager();

  const std::shared_ptr<ZQHomework>& homework() const { return homework_; }
  void setHomework(std::shared_ptr<ZQHomework> homework) { homework_ = std::move(homework); }
  bool isServiceIntroduction() const { return isServiceIntroduction_; }
  const std::vector<LayoutContainer>& containers() const { return containers_; }
  bool hasLayout() const { return hasLayout_; }

  int64_t rowCount() const override { return static_cast<int64_t>(containers_.size()); }
  // "" outside the rows.
  std::string identifierForRow(int64_t row) const override;
  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;
  // 0 outside the rows.
  double heightForRow(int64_t row) const override;
  void layoutWithContainer(QWidget* container) override;
  // The rows' layouts computed so far by all managers (each measures its texts).
  static int64_t layouts();
  ViewController* parentController() const override { return parentController_; }
  void setParentController(ViewController* controller) override { parentController_ = controller; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<void(int64_t)> openTutor_;
  std::shared_ptr<ZQHomework> homework_;
  bool isServiceIntroduction_ = false;
  std::vector<LayoutContainer> containers_;
  bool hasLayout_ = false;
  double measuredWidth_ = -1;
  static int64_t layouts_;
  ViewController* parentController_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGCELLLAYOUTMANAGER_H_
