#ifndef QKL_HOMEWORK_SCREENS_QKLEXPLAINFEEDBACKCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLEXPLAINFEEDBACKCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <set>
#include <vector>

#include "common/RouteValue.h"
#include "common/screens/GrowingTextView.h"
#include "foundation/Disposable.h"
#include "homework/QKLExplainFeedbackViewModel.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// Feedback on the explanation of one mark: the offered reasons to tick and a note of at most 130
// UTF-16 units; the bar's "提交" sends the ticked reasons in list order and the screen closes once
// the feedback went through. A link hands it the reasons as an archive, of which only reason
// records are taken; ticks are the screen's own and start empty on every opening.
// Main thread only.
class QKLExplainFeedbackController : public ViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate,
                                     public GrowingTextViewDelegate,
                                     public RouteTarget {
 public:
  static constexpr const char* kCellIdentifier = "CellID";

  static std::shared_ptr<QKLExplainFeedbackController> instantiate(HomeworkScreenServices services);
  ~QKLExplainFeedbackController() override;

  // Before the view loads.
  void setReasons(QKLExplainFeedbackViewModel::Reasons reasons) { reasons_ = std::move(reasons); }
  void setHomeworkId(int64_t id) { homeworkId_ = id; }
  void setMarkerId(int64_t id) { markerId_ = id; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  const QKLExplainFeedbackViewModel::Reasons& reasons() const { return reasons_; }
  int64_t homeworkId() const { return homeworkId_; }
  int64_t markerId() const { return markerId_; }
  bool isChosen(size_t index) const { return chosen_.count(index) > 0; }
  TableView* tableView() const { return table_; }
  GrowingTextView* textView() const { return textView_; }
  const std::shared_ptr<QKLExplainFeedbackViewModel>& viewModel() const { return viewModel_; }
  bool isSending() const { return sending_; }

  // The ticked reason ids in list order.
  std::vector<int32_t> chosenIds() const;
  void send();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  std::string titleForHeader(TableView& table, int section) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLExplainFeedbackController(HomeworkScreenServices services);
  void setSendEnabled(bool enabled);

  const HomeworkScreenServices services_;
  QKLExplainFeedbackViewModel::Reasons reasons_;
  int64_t homeworkId_ = 0;
  int64_t markerId_ = 0;
  std::set<size_t> chosen_;
  std::shared_ptr<QKLExplainFeedbackViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<GrowingTextView> textView_;
  bool sending_ = false;
  ScopedDisposable subscriptions_;
  ScopedDisposable sendings_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLEXPLAINFEEDBACKCONTROLLER_H_
