#ifndef QKL_HOMEWORK_SCREENS_HOMEWORKIMAGECELL_H_
#define QKL_HOMEWORK_SCREENS_HOMEWORKIMAGECELL_H_

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "homework/HomeworkViewModel.h"
#include "ui/TableViewCell.h"

class QMenu;

namespace qkl {

class Button;
class Label;
class QKLAttributedLabel;
class QKLFileButton;
class QKLTouchedImageView;
class View;

// One homework of the homework list: its text (folded to 12 lines behind "查看全文", unfolded with
// "收起"), up to nine photos, one button per attachment, the scope line, the creator's delete
// button and the right-hand action ("确认完成", "已完成" or "查看反馈"). The context menu on
// the text offers "复制". Taps are reported through the cell's actions; the list decides.
// Main thread only.
class HomeworkImageCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "HomeworkImageCell";
  static constexpr int kFoldedLines = 12;
  static constexpr int kPhotoViews = 9;

  HomeworkImageCell();

  // The row's height at `width`, as the cell lays it out.
  static double heightForRow(const HomeworkRow& row, double width);
  // Whether the text takes more than the folded lines at `width`.
  static bool needsFold(const HomeworkRow& row, double width);
  // The texts laid out so far to measure rows: a row's texts are laid out once per width, and
  // rows with the same texts in later lists are not laid out again.
  static int64_t textLayouts();
  // Forgets the rows measured so far (the next list measures its rows again).
  static void forgetMeasuredRows();

  void refreshWithCellModel(std::shared_ptr<HomeworkRow> row);
  void copySummary();
  QMenu* showMenu();

  // Until the cell is reused.
  void setConfirmAction(std::function<void()> action) { confirmAction_ = std::move(action); }
  void setDeleteAction(std::function<void()> action) { deleteAction_ = std::move(action); }
  void setUnflodBlcok(std::function<void(bool unfolded, int64_t dataId)> block) { unflodBlcok_ = std::move(block); }
  void setOpenFileBlock(std::function<void(const std::string& url)> block) { openFileBlock_ = std::move(block); }

  const std::shared_ptr<HomeworkRow>& model() const { return row_; }
  QKLAttributedLabel* contentLabel() const { return contentLabel_; }
  Label* rangeLabel() const { return rangeLabel_; }
  Button* unflodButton() const { return unflodButton_; }
  Button* confirmButton() const { return confirmButton_; }
  Button* deleteButton() const { return deleteButton_; }
  const std::vector<QKLTouchedImageView*>& contentImages() const { return contentImages_; }
  const std::vector<QKLFileButton*>& fileButtons() const { return fileButtons_; }

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void setRightButtonStyle(int32_t style);
  // Hides the attachments' buttons and keeps them for the next row.
  void releaseFileButtons();

  std::shared_ptr<HomeworkRow> row_;
  QKLAttributedLabel* contentLabel_;
  Label* rangeLabel_;
  Button* unflodButton_;
  View* imagesContentView_;
  View* filesContentView_;
  Button* confirmButton_;
  Button* deleteButton_;
  View* buttonLine_;
  std::vector<QKLTouchedImageView*> contentImages_;
  std::vector<QKLFileButton*> fileButtons_;
  std::vector<QKLFileButton*> spareFileButtons_;
  std::function<void()> confirmAction_;
  std::function<void()> deleteAction_;
  std::function<void(bool, int64_t)> unflodBlcok_;
  std::function<void(const std::string&)> openFileBlock_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_HOMEWORKIMAGECELL_H_
