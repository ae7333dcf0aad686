#ifndef QKL_REPORTS_SCREENS_QKLBEHAVERECORDVIEWCONTROLLER_H_
#define QKL_REPORTS_SCREENS_QKLBEHAVERECORDVIEWCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "reports/QKLBehaveRecordViewModel.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

// The hint above the record list with the class's default presentation icon.
class QKLTipsView : public View {
 public:
  explicit QKLTipsView(QWidget* parent = nullptr);
  ImageView* tipImage() const { return tipImage_; }

 protected:
  void layoutSubviews() override;

 private:
  ImageView* tipImage_ = nullptr;
  Label* text_ = nullptr;
};

// The bar under the record list: the select-all button, and the two give buttons while any
// pupil is checked.
class QKLBehaviourTableFootView : public View {
 public:
  explicit QKLBehaviourTableFootView(QWidget* parent = nullptr);

  View* showButtonsView() const { return showButtonsView_; }
  View* hideButtonsView() const { return hideButtonsView_; }
  Button* button1() const { return button1_; }
  Button* button2() const { return button2_; }
  ImageView* btnIcon1() const { return btnIcon1_; }
  ImageView* btnIcon2() const { return btnIcon2_; }
  Button* selecedBtn() const { return selecedBtn_; }

  std::function<void()> button1Tapped;
  std::function<void()> button2Tapped;
  std::function<void(bool selected)> selectedAllBlock;

  void showButtons();
  void hideButtons();
  void actionSelectedAll();
  // Position 0 loads into btnIcon1, 1 into btnIcon2; others are ignored.
  void setbuttonImageUrl(const std::string& url, int index);
  void setPeopleList(int count, int total);

 protected:
  void layoutSubviews() override;

 private:
  View* showButtonsView_ = nullptr;
  View* hideButtonsView_ = nullptr;
  Button* button1_ = nullptr;
  Button* button2_ = nullptr;
  ImageView* btnIcon1_ = nullptr;
  ImageView* btnIcon2_ = nullptr;
  Button* selecedBtn_ = nullptr;
};

// One pupil of the record list: check mark, name, seat name and the counts given so far.
class QKLBehaviourCheckListTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLBehaviourCheckListTableViewCell";
  QKLBehaviourCheckListTableViewCell();

  ImageView* iconImageView() const { return iconImageView_; }
  Label* nameLabel() const { return nameLabel_; }
  Label* numberLabel() const { return numberLabel_; }
  ImageView* icon1() const { return icon1_; }
  Label* label1() const { return label1_; }
  ImageView* icon2() const { return icon2_; }
  Label* label2() const { return label2_; }
  View* bottomLine() const { return bottomLine_; }
  bool isChecked() const { return isChecked_; }
  void setIsChecked(bool checked);
  // The seat label; the name moves right of it when it is not empty.
  void setNumberText(const std::string& text);
  double buttonLeading() const { return buttonLeading_; }

 protected:
  void layoutSubviews() override;

 private:
  ImageView* iconImageView_ = nullptr;
  Label* nameLabel_ = nullptr;
  Label* numberLabel_ = nullptr;
  ImageView* icon1_ = nullptr;
  Label* label1_ = nullptr;
  ImageView* icon2_ = nullptr;
  Label* label2_ = nullptr;
  View* bottomLine_ = nullptr;
  bool isChecked_ = false;
  double buttonLeading_ = 0;
};

// The section index at the right edge of a list: one key a line; a touch on a key scrolls the
// table to its section.
class QKLSectionIndexBar : public View {
 public:
  static constexpr int kWidth = 20;
  static constexpr int kLineHeight = 16;
  QKLSectionIndexBar(TableView* table, QColor color);
  void setKeys(std::vector<std::string> keys);
  const std::vector<std::string>& keys() const { return keys_; }
  void follow();
  // The section of the key at `y`; -1 between keys.
  int sectionAt(double y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void jump(double y);
  double top() const;
  TableView* table_;
  QColor color_;
  std::vector<std::string> keys_;
};

// The marks a teacher gives on one behaviour subject to the pupils of one class: check pupils,
// give one of the two marks to every checked one, submit them all at once. Leaving with checks
// or counts asks first.
// Main thread only.
class QKLBehaveRecordViewController : public ViewController,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public RouteTarget {
 public:
  static std::shared_ptr<QKLBehaveRecordViewController> instantiate(ReportScreenServices services);
  ~QKLBehaveRecordViewController() override;

  int64_t classId() const { return classId_; }
  void setClassId(int64_t classId) { classId_ = classId; }
  int64_t subjectedId() const { return subjectedId_; }
  void setSubjectedId(int64_t subjectId) { subjectedId_ = subjectId; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  QKLBehaveRecordViewModel* viewModel() const { return viewModel_.get(); }
  TableView* tableView() const { return table_; }
  QKLBehaviourTableFootView* footerView() const { return footer_; }
  QKLTipsView* tipsView() const { return tipsView_; }
  QKLSectionIndexBar* sectionIndex() const { return index_; }

  void updateFooterView();
  void showFooterAssessedButtons(bool show);
  void giveFirst();
  void giveSecond();
  void leave();
  void submit();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override { return 56; }
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override { return 0.1; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLBehaveRecordViewController(ReportScreenServices services);
  void confirmLeaving(const std::string& message);
  void goBackAfterSubmission();

  const ReportScreenServices services_;
  int64_t classId_ = 0;
  int64_t subjectedId_ = 0;
  std::unique_ptr<QKLBehaveRecordViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QKLBehaviourTableFootView> footer_;
  QPointer<QKLTipsView> tipsView_;
  QPointer<QKLSectionIndexBar> index_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable submitting_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLBEHAVERECORDVIEWCONTROLLER_H_
