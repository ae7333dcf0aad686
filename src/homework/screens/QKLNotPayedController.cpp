/*
 * Shows a table of fixed service descriptions between a head and a footer that depend on the
 * account's service status. reload turns the status into texts, visible parts and button actions,
 * then sizes both end views and reloads the rows. State 1 decides whether the ticket and the
 * footer button appear, while a coupon decides what the head button does. The buttons lead to the
 * submission screen, the status's own link or the service telephone.
 */
#include "homework/screens/QKLNotPayedController.h"

#include "common/screens/QKLFooterView.h"
#include "homework/screens/QKLHeadView.h"
#include "homework/screens/QKLServiceInfoCell.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

namespace {

// Icons and texts are paired by row, so both arrays must keep the same order, and kServiceRows
// must change with them.
const char* const kIcons[QKLNotPayedController::kServiceRows] = {"checkHomework", "errorAnalysis", "learningAnalysis",
                                                                 "lecture"};
const char* const kTexts[QKLNotPayedController::kServiceRows] = {
    "为你及时检查每份作业。精心批改，不限科目、不限次数",
    "语音讲解解题思路、过程，深入分析错误原因，不再掉入同类题型陷阱",
    "每周一对一学业总结，知识点回顾，传授学习方法，巩固学习效果，考试提分效果看得到",
    "不定期到您身边开设学习讲座，与专家面对面交流，解决孩子成长困惑",
};

}  // namespace

std::shared_ptr<QKLNotPayedController> QKLNotPayedController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<QKLNotPayedController>(new QKLNotPayedController(std::move(services)));
}

std::shared_ptr<NavigationController> QKLNotPayedController::instantiateWithNavigationBar(HomeworkScreenServices services) {
  return std::make_shared<NavigationController>(instantiate(std::move(services)));
}

QKLNotPayedController::QKLNotPayedController(HomeworkScreenServices services) : services_(std::move(services)) {
  setTitle("作业批改");
}

// The table keeps this object as data source and delegate and may outlive this part of it, so both
// are cleared.
QKLNotPayedController::~QKLNotPayedController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

// A row outside the table gives an empty string instead of reading past the array; serviceText
// does the same.
const char* QKLNotPayedController::serviceIcon(int row) { return row >= 0 && row < kServiceRows ? kIcons[row] : ""; }

const char* QKLNotPayedController::serviceText(int row) { return row >= 0 && row < kServiceRows ? kTexts[row] : ""; }

void QKLNotPayedController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(Qt::white);
  table_ = new TableView(TableViewStyle::kPlain, root);
  table_->registerCell(QKLServiceInfoCell::kIdentifier, [] { return new QKLServiceInfoCell(); });
  table_->setAllowsSelection(false);
  headView_ = new QKLHeadView;
  footerView_ = new QKLFooterView;
  // The head's height follows the page's width: measured again whenever the width changes.
  root->setLayoutBlock([this](View& view) {
    // The old width is compared before setGeometry changes it, and the end views are sized
    // afterwards because sizeEndViews reads the table's new width. A change of height alone does
    // not measure them again.
    const bool resized = table_->width() != view.width();
    table_->setGeometry(view.rect());
    if (resized) sizeEndViews();
  });
  setView(root);
}

// Heights depend on both the width and state 1, so this runs after a width change and after each
// reload. A table without a width yet is measured as 320. The views are handed to the table again
// after resizing so that it takes up their new heights.
void QKLNotPayedController::sizeEndViews() {
  if (!table_ || !headView_ || !footerView_) return;
  const bool trial = serviceStatus_ && serviceStatus_->state() == 1;
  const double width = table_->width() > 0 ? table_->width() : 320;
  headView_->resize(static_cast<int>(width), static_cast<int>(headView_->heightWithCoupon(trial, width)));
  table_->setTableHeaderView(headView_);
  footerView_->resize(static_cast<int>(width), static_cast<int>(QKLFooterView::heightOfViews(trial)));
  table_->setTableFooterView(footerView_);
}

void QKLNotPayedController::viewDidLoad() {
  // Data source and delegate come first, since reload ends by asking the table to load its rows.
  table_->setDataSource(this);
  table_->setDelegate(this);
  reload();
}

// Does nothing without a status or a link. The opener that hides the toolbar is preferred, and the
// plain one is the fallback when it is not provided.
void QKLNotPayedController::openJumpUrl() {
  if (!serviceStatus_ || !serviceStatus_->jumpUrl()) return;
  // The service's pages come without the browser's toolbar.
  if (services_.openURLWithHideBrowserToolBar) {
    services_.openURLWithHideBrowserToolBar(*serviceStatus_->jumpUrl());
  } else if (services_.openURL) {
    services_.openURL(*serviceStatus_->jumpUrl());
  }
}

void QKLNotPayedController::openSubmission() {
  auto screen = services_.instantiate("QKLHomeworkCheckingSubmitController");
  NavigationController* navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

// Safe order for callers is to set the status and then reload; before the view is loaded this
// returns, and viewDidLoad repeats it. Without a status the state is 0, the texts are empty or
// show 0, and the head button is hidden.
void QKLNotPayedController::reload() {
  if (!table_) return;
  const int32_t state = serviceStatus_ ? serviceStatus_->state() : 0;
  const bool trial = state == 1;
  // The conditional yields a temporary pointer, which the const reference keeps alive to the end
  // of the method.
  const auto& coupon = serviceStatus_ ? serviceStatus_->coupon() : nullptr;
  headView_->ticketImage()->setHidden(!trial);
  footerView_->clickBtn()->setHidden(!trial);
  headView_->tips()->setText(serviceStatus_ ? serviceStatus_->msg().value_or("") : std::string());
  headView_->letfDays()->setText("剩余" + std::to_string(coupon ? coupon->leftDays() : 0) + "天有效期");
  // A coupon leads to the submission; otherwise the button is the server's.
  const std::string title = coupon ? std::string("立即提交作业")
                                   : (serviceStatus_ ? serviceStatus_->operationString().value_or("") : std::string());
  headView_->clickBtn()->setTitle(title);
  headView_->clickBtn()->setAccessibleName(QString::fromStdString(title));
  headView_->clickBtn()->setHidden(title.empty());
  if (coupon) {
    headView_->setClickBlock([this] { openSubmission(); });
  } else {
    headView_->setClickBlock([this] { openJumpUrl(); });
  }

  const int64_t zorvanId = serviceStatus_ ? serviceStatus_->zorvanId() : 0;
  footerView_->tips()->setText("咨询。您的服务账号为:" + std::to_string(zorvanId));
  footerView_->clickBtn()->setTitle("请老师辅导作业");
  footerView_->setClickBlock([this] { openJumpUrl(); });
  const std::string tel = services_.serviceTel ? services_.serviceTel() : std::string();
  footerView_->telBtn()->setTitle(tel);
  footerView_->telBtn()->setAccessibleName(QString::fromStdString(tel));
  footerView_->telBtn()->setTapAction([this, tel] {
    if (!tel.empty() && services_.openURL) services_.openURL("telprompt://" + tel);
  });
  // Comes after the texts and hidden flags are set, so the heights are taken for the status now
  // shown.
  sizeEndViews();
  table_->reloadData();
}

int QKLNotPayedController::numberOfRows(TableView&, int) { return kServiceRows; }

double QKLNotPayedController::heightForRow(TableView&, const IndexPath&) { return 70; }

TableViewCell* QKLNotPayedController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = dynamic_cast<QKLServiceInfoCell*>(table.dequeueReusableCell(QKLServiceInfoCell::kIdentifier));
  // Covers a dequeue that gives null or another cell type. Icon and text are both set below, so a
  // reused cell keeps nothing of its former row.
  if (!cell) cell = new QKLServiceInfoCell();
  cell->icon()->setImage(Image::named(serviceIcon(indexPath.row)));
  cell->info()->setText(std::string(serviceText(indexPath.row)));
  return cell;
}

}  // namespace qkl
