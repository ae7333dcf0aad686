/*
 * Lets the user tick reasons in a table, add a note and send both as feedback. The inputs arrive
 * through setters or route values before the view loads, and viewDidLoad passes them to the view
 * model once. Ticks live in chosen_ as row numbers, which cellForRow and didSelectRow turn into
 * icons and chosenIds turns into reason ids. send locks itself through sending_, and only a
 * failure unlocks it; success ends with the view model's dismiss signal, which pops the screen.
 */
#include "homework/screens/QKLExplainFeedbackController.h"

#include "common/screens/BarTextButton.h"
#include "common/screens/ProgressOverlay.h"
#include "foundation/ErrorReason.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Utf16.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

namespace {

constexpr double kNoteHeight = 100;

}  // namespace

std::shared_ptr<QKLExplainFeedbackController> QKLExplainFeedbackController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<QKLExplainFeedbackController>(new QKLExplainFeedbackController(std::move(services)));
}

QKLExplainFeedbackController::QKLExplainFeedbackController(HomeworkScreenServices services)
    : services_(std::move(services)) {
  setTitle("讲解反馈");
}

// The table and the note hold plain pointers to this object, so they are cleared while it still
// exists. Both members are QPointers, which turn null if the widgets were destroyed earlier.
QKLExplainFeedbackController::~QKLExplainFeedbackController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
  if (textView_) textView_->setDelegate(nullptr);
}

// An unknown name or a value of another type is ignored, leaving the field as it was.
void QKLExplainFeedbackController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "homeworkId" && std::holds_alternative<int64_t>(value)) homeworkId_ = std::get<int64_t>(value);
  if (name == "markerId" && std::holds_alternative<int64_t>(value)) markerId_ = std::get<int64_t>(value);
  if (name == "reasons" && std::holds_alternative<ArchiveValue>(value)) {
    // A link's list may hold anything: only reason records are offered.
    const ArchiveValue& list = std::get<ArchiveValue>(value);
    // Checked before the clear, so an archive that is not a list keeps the reasons set earlier,
    // while an empty list removes them.
    if (list.kind() != ArchiveValue::Kind::kList) return;
    reasons_.clear();
    for (const ArchiveValue& item : list.items()) {
      // Both the decoding and the decoded pointer are checked, so no null reason enters by this
      // way.
      if (auto reason = archiveDecode<std::shared_ptr<ZQReason>>(item); reason && *reason) reasons_.push_back(*reason);
    }
  }
}

void QKLExplainFeedbackController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_ = new TableView(TableViewStyle::kGrouped, root);
  table_->registerCell(kCellIdentifier, [] { return new TableViewCell(TableViewCellStyle::kDefault, kCellIdentifier); });
  textView_ = new GrowingTextView(root);
  textView_->setAccessibleName(QStringLiteral("补充说明"));
  textView_->setMinHeight(kNoteHeight);
  textView_->setBackgroundColor(Qt::white);
  root->setLayoutBlock([this](View& view) {
    const int rows = static_cast<int>(reasons_.size());
    // The table takes 38 + 44 per row + 10, but leaves 120 for the note and its margins. In a view
    // 568 high, 5 rows need 268 and get it; 10 rows need 488 and are cut to 448, so the note ends
    // at 558, 10 above the bottom.
    const int tableHeight = std::min(view.height() - static_cast<int>(kNoteHeight) - 20, 38 + rows * 44 + 10);
    table_->setGeometry(QRect(0, 0, view.width(), std::max(tableHeight, 0)));
    textView_->setGeometry(QRect(10, table_->height() + 10, view.width() - 20, static_cast<int>(kNoteHeight)));
  });
  setView(root);
}

void QKLExplainFeedbackController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLExplainFeedbackViewModel>(services_.models);
  // From here on the model has its own values to send with; calling the screen's setters later
  // changes only the screen's fields.
  viewModel_->setReasons(reasons_);
  viewModel_->setHomeworkId(homeworkId_);
  viewModel_->setMarkerId(markerId_);
  textView_->setPlaceholder("补充说明...");
  textView_->setDelegate(this);
  table_->setDataSource(this);
  table_->setDelegate(this);
  subscriptions_ += viewModel_->hudTips().values().subscribeNext([](const std::optional<std::string>& tip) {
    if (tip) ProgressOverlay::showWithImage("hud_success", QString::fromStdString(*tip));
  });
  subscriptions_ += viewModel_->error().values().subscribeNext([](const std::optional<Error>& error) {
    if (error) ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(*error)));
  });
  subscriptions_ += viewModel_->dismiss().values().subscribeNext([this](const std::optional<bool>& dismiss) {
    if (!dismiss || !*dismiss) return;
    if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
  });
  setSendEnabled(true);
}

void QKLExplainFeedbackController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLExplainFeedbackController::viewDidDisappear(bool) { viewModel_->setActive(false); }

// Builds a new set of bar items on each call, so the enabled state is in place before the bar
// receives them.
void QKLExplainFeedbackController::setSendEnabled(bool enabled) {
  auto items = barTextButtonItems("提交", 16, [this] { send(); });
  if (!items.empty()) items.back()->enabled = enabled;
  navigationItem()->setRightBarButtonItems(std::move(items));
}

// Going through the list by index gives list order, whatever order the rows were ticked in:
// ticking row 2 and then row 0 yields the id of row 0 first. Because ticks are row numbers,
// replacing reasons_ after ticking would move them to other reasons.
std::vector<int32_t> QKLExplainFeedbackController::chosenIds() const {
  std::vector<int32_t> ids;
  for (size_t i = 0; i < reasons_.size(); ++i) {
    if (chosen_.count(i) && reasons_[i]) ids.push_back(reasons_[i]->reasonId());
  }
  return ids;
}

void QKLExplainFeedbackController::send() {
  if (sending_) return;
  const std::vector<int32_t> ids = chosenIds();
  // The note alone is not enough: without a ticked reason nothing is sent.
  if (ids.empty()) {
    ProgressOverlay::showTip(QStringLiteral("请先选择反馈理由"));
    return;
  }
  // Raised before the request so that a second call returns at once, even if the bar has not yet
  // been redrawn.
  sending_ = true;
  setSendEnabled(false);
  ProgressOverlay::showLoading();
  // The subscription ends with the screen, which `dismiss` closes.
  sendings_ += viewModel_->postFeedbacks(ids, textView_ ? textView_->text() : std::string())
                   .subscribe([](const auto&) {},
                              [this](const Error&) {
                                // Only the lock is undone here; the ticks and the note stay for
                                // another try, and the message comes from the error signal.
                                sending_ = false;
                                setSendEnabled(true);
                              },
                              [] {});
}

int QKLExplainFeedbackController::numberOfRows(TableView&, int) { return static_cast<int>(reasons_.size()); }

std::string QKLExplainFeedbackController::titleForHeader(TableView&, int) { return "请选择反馈的理由"; }

double QKLExplainFeedbackController::heightForRow(TableView&, const IndexPath&) { return 44; }

TableViewCell* QKLExplainFeedbackController::cellForRow(TableView& table, const IndexPath& indexPath) {
  TableViewCell* cell = table.dequeueReusableCell(kCellIdentifier);
  if (!cell) cell = new TableViewCell(TableViewCellStyle::kDefault, kCellIdentifier);
  const size_t row = static_cast<size_t>(indexPath.row);
  // A row outside the list, a null reason or one without content shows an empty text.
  const std::string content = row < reasons_.size() && reasons_[row] ? reasons_[row]->content().value_or("") : "";
  cell->textLabel()->setText(content);
  cell->imageView()->setImage(Image::named(isChosen(row) ? "choosed" : "choose"));
  cell->setAccessibleName(QString::fromStdString(content));
  return cell;
}

void QKLExplainFeedbackController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  const size_t row = static_cast<size_t>(indexPath.row);
  if (row >= reasons_.size()) return;
  // erase returns how many entries it removed, so 0 means the row was not ticked and is ticked
  // now.
  if (!chosen_.erase(row)) chosen_.insert(row);
  // The icon is changed on the existing cell without a reload. A row with no cell at the moment
  // gets its icon from cellForRow later.
  if (TableViewCell* cell = table.cellForRow(indexPath)) {
    cell->imageView()->setImage(Image::named(isChosen(row) ? "choosed" : "choose"));
  }
  table.deselectRow(indexPath);
}

bool QKLExplainFeedbackController::shouldChangeText(GrowingTextView& view, int location, int length,
                                                    const QString& replacement) {
  if (replacement == QLatin1String("\n")) view.resignFirstResponder();
  const QString current = QString::fromStdString(view.text());
  // Lengths are UTF-16 units, so a character outside the basic plane counts as 2. With a limit of
  // 130, replacing 2 units of a full note by 3 gives 131 and is refused, while deleting 1 from a
  // note of 140 gives 139 and passes, although it is still over the limit.
  const qsizetype changed = current.size() - length + replacement.size();
  // Deletions and edits that do not lengthen the note always pass.
  return changed <= QKLExplainFeedbackViewModel::kMaxNoteLength || changed <= current.size();
}

}  // namespace qkl
