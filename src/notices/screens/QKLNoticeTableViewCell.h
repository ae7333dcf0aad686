#ifndef QKL_NOTICES_SCREENS_QKLNOTICETABLEVIEWCELL_H_
#define QKL_NOTICES_SCREENS_QKLNOTICETABLEVIEWCELL_H_

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notices/NoticeRowMetrics.h"
#include "notices/QKLNoticeCellModel.h"
#include "ui/TableViewCell.h"

class QMenu;

namespace qkl {

class Button;
class Label;
class QKLAttributedLabel;
class QKLFileButton;
class QKLTouchedImageView;
class View;

// One notice of the notice list: the body with its links, folded to 12 lines behind "查看全文"
// and unfolded with "收起", up to nine photos, a button per attachment, the scope line, the
// creator's delete button and the right-hand action button ("确认已读", "已确认" or "查看反馈").
// A long press (the context menu) on the text offers "复制". The cell reports taps through its
// actions and blocks; the list decides. Heights are the row model's, measured with the same
// metrics the cell draws with.
// Main thread only.
class QKLNoticeTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLNoticeTableViewCell";
  static constexpr int kPhotoViews = 9;
  static constexpr int kFileButtons = 5;

  explicit QKLNoticeTableViewCell(NoticeRowMetrics metrics);

  void refreshWithCellModel(std::shared_ptr<QKLNoticeCellModel> model);
  void setNoticeRightButtonStyle(int64_t style);
  void setPhotoUrls(const std::vector<std::string>& urls);
  void hideDeleteButton(bool hidden);
  void hideUnflodButton(bool hidden);
  void unflodAction();
  // Shows the copy menu over the text (nothing for an empty text); returns it.
  QMenu* showMenu();
  void copySummary();

  // Until the cell is reused.
  void setConfirmAction(std::function<void()> action) { confirmAction_ = std::move(action); }
  void setDeleteAction(std::function<void()> action) { deleteAction_ = std::move(action); }
  void setUnflodBlcok(std::function<void(bool unfolded, int64_t dataId)> block) { unflodBlcok_ = std::move(block); }
  void setOpenFileBlock(std::function<void(const std::string& url)> block) { openFileBlock_ = std::move(block); }

  const std::shared_ptr<QKLNoticeCellModel>& model() const { return model_; }
  int64_t dataId() const { return dataId_; }
  QKLAttributedLabel* contentLabel() const { return contentLabel_; }
  Label* rangeLabel() const { return rangeLabel_; }
  Button* unflodButton() const { return unflodButton_; }
  Button* confirmButton() const { return confirmButton_; }
  Button* deleteButton() const { return deleteButton_; }
  View* imagesContentView() const { return imagesContentView_; }
  View* filesContentView() const { return filesContentView_; }
  const std::vector<QKLTouchedImageView*>& contentImages() const { return contentImages_; }
  const std::vector<QKLFileButton*>& fileButtons() const { return fileButtons_; }
  const std::vector<std::string>& imageUrlArray() const { return imageUrlArray_; }

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const NoticeRowMetrics metrics_;
  std::shared_ptr<QKLNoticeCellModel> model_;
  int64_t dataId_ = 0;
  std::vector<std::string> imageUrlArray_;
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
  bool deleteHidden_ = true;
  bool unflodHidden_ = true;
  std::function<void()> confirmAction_;
  std::function<void()> deleteAction_;
  std::function<void(bool, int64_t)> unflodBlcok_;
  std::function<void(const std::string&)> openFileBlock_;
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_QKLNOTICETABLEVIEWCELL_H_
