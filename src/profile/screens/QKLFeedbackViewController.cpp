/*
 * Runs the feedback conversation: a table of chat rows above an input bar that follows the
 * keyboard. The view model's row signal drives the table through rowsChanged, and the controller
 * answers the table's questions from that same view model. Text leaves through send(), triggered
 * by the return key. layout() places everything from two stored values, inputBarHeight_ and
 * bottomHeight_, so whatever changes one of them calls it again. Keyboard signals are connected
 * only between appearing and disappearing.
 */
#include "profile/screens/QKLFeedbackViewController.h"

#include <QTimer>
#include <algorithm>

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/Keyboard.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "foundation/ErrorReason.h"
#include "profile/ProfileRows.h"
#include "ui/Image.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Strips spaces and tabs at both ends but keeps line breaks and inner blanks. For " hi\t" the
// first kept index is 1 and the last 2, so two characters from index 1 remain: "hi". Text made
// only of blanks gives an empty string.
std::string trimmedOfBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

QKLFeedbackViewController::QKLFeedbackViewController(ProfileServices services) : services_(std::move(services)) {}

QKLFeedbackViewController::~QKLFeedbackViewController() {
  *alive_ = false;
  stopKeyboardTracking();
  // The table and the text field hold plain pointers to this controller, so they are cleared
  // before it goes, in case the widgets live longer.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  if (textView()) textView()->setDelegate(nullptr);
}

void QKLFeedbackViewController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
  tableView_ = new TableView(TableViewStyle::kPlain, root);
  tableView_->registerCell(QKLTextChatTableViewCell::kMineIdentifier,
                           [] { return new QKLTextChatTableViewCell(QKLTextChatTableViewCell::kMineIdentifier); });
  tableView_->registerCell(QKLTextChatTableViewCell::kOtherIdentifier,
                           [] { return new QKLTextChatTableViewCell(QKLTextChatTableViewCell::kOtherIdentifier); });
  tableView_->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
  inputBar_ = new InputBar(root);
  root->setLayoutBlock([this](View&) { layout(); });
  setView(root);
}

void QKLFeedbackViewController::layout() {
  QWidget* root = view();
  if (!root || !tableView_ || !inputBar_) return;
  const int width = root->width();
  // The bar sits directly above the keyboard. With a root height of 600, a keyboard part of 250
  // and a bar of 50, its top is at 300 and the table fills the 300 above. The clamp below keeps
  // the table's height from going negative when little room is left.
  const int barTop = static_cast<int>(root->height() - bottomHeight_ - inputBarHeight_);
  tableView_->setGeometry(0, 0, width, std::max(0, barTop));
  inputBar_->setGeometry(0, barTop, width, static_cast<int>(inputBarHeight_));
}

void QKLFeedbackViewController::viewDidLoad() {
  isFirstTime_ = true;
  setTitle("意见反馈");
  GrowingTextView* text = textView();
  text->setPlaceholder(kPlaceholder);
  // A screen reader names the field by what it asks for.
  text->internalTextView()->setAccessibleName(QString::fromUtf8(kPlaceholder));
  text->setDelegate(this);
  // The grey hairline around the field.
  text->internalTextView()->setStyleSheet(QStringLiteral("border: 0.5px solid rgb(189, 189, 189);"));
  viewModel_ = std::make_shared<QKLFeedbackViewModel>(services_);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // Subscribed last, so that rows delivered from here on find the table already connected to its
  // data source.
  rowsFollower_.add(viewModel_->dataSourceValues().subscribeNext(
      [this](const QKLFeedbackViewModel::Rows& rows) { rowsChanged(rows); }));
}

// A null or empty list leaves the table as it is and keeps isFirstTime_ set for the first list
// with rows. Later lists scroll to the end only while the keyboard is open, so someone reading
// older messages keeps their place.
void QKLFeedbackViewController::rowsChanged(const QKLFeedbackViewModel::Rows& rows) {
  if (!rows || rows->empty() || !tableView_) return;
  tableView_->reloadData();
  if (isFirstTime_ || isKeyboadOpenning_) {
    isFirstTime_ = false;
    scrollToBottom();
  }
}

void QKLFeedbackViewController::scrollToBottom() {
  if (!tableView_ || !viewModel_ || viewModel_->cellCount() == 0) return;
  // Rows count from 0, so five cells scroll to row 4; the check above prevents a request for row
  // -1.
  tableView_->scrollToRow(IndexPath{0, viewModel_->cellCount() - 1}, TableViewScrollPosition::kBottom, false);
}

int QKLFeedbackViewController::numberOfRows(TableView&, int) { return viewModel_ ? viewModel_->cellCount() : 0; }

double QKLFeedbackViewController::heightForRow(TableView&, const IndexPath& indexPath) {
  return viewModel_ ? viewModel_->cellHeightForIndexPath(indexPath.row) : 0;
}

TableViewCell* QKLFeedbackViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  QKLFeedbackViewModel::Rows rows = viewModel_->dataSource();
  // There is no bounds check: the row must lie within the current list, which is why numberOfRows
  // uses the same view model.
  const ChatDataModel& row = (*rows)[static_cast<size_t>(indexPath.row)];
  auto* cell = dynamic_cast<QKLTextChatTableViewCell*>(table.dequeueReusableCell(row.cellIdentifier));
  if (!cell) cell = new QKLTextChatTableViewCell(row.cellIdentifier);
  cell->nameLabel()->setText(row.name);
  cell->content()->setAttributedText(row.content);
  // A reused cell still has the links of its former message, so they go before new ones are added.
  cell->content()->clearLinks();
  // Measured in UTF-16 units, as QString counts them, not in UTF-8 bytes: two Chinese characters
  // count 2 here but 6 in the std::string. A link reaching past this length is skipped; one ending
  // exactly at it is kept.
  const int length = QString::fromStdString(row.content.text).size();
  for (const LabelLink& link : row.contentLinks) {
    if (link.location >= 0 && link.length >= 0 && link.location + link.length <= length) {
      cell->content()->addLink(link.target, link.location, link.length);
    }
  }
  // Three cases are told apart: a non-empty address is loaded, an empty one shows the default
  // avatar, and a missing one shows the service's avatar.
  if (row.avatarUrl && !row.avatarUrl->empty()) {
    qkl_setImageWithURL(*cell->avatarImageView(), *row.avatarUrl, Image::named("avatar_default"));
  } else if (row.avatarUrl) {
    cell->avatarImageView()->setImage(Image::named("avatar_default"));
  } else {
    cell->avatarImageView()->setImage(Image::named("avatar_service"));
  }
  return cell;
}

bool QKLFeedbackViewController::shouldChangeText(GrowingTextView& view, int, int, const QString& replacement) {
  // The return key sends instead of inserting a line; returning false keeps the newline out of the
  // field. Only a lone newline counts, so pasted text that merely contains one is inserted.
  if (replacement == QStringLiteral("\n")) {
    send();
    return false;
  }
  (void)view;
  return true;
}

void QKLFeedbackViewController::willChangeHeight(GrowingTextView&, double height) {
  // The bar is 10 higher than its field: a field of 40 makes a bar of 50, which grows upwards
  // because its bottom edge is fixed in layout().
  inputBarHeight_ = height + 10;
  layout();
}

void QKLFeedbackViewController::send() {
  GrowingTextView* text = textView();
  if (!text || !viewModel_) return;
  const std::string message = trimmedOfBlanks(text->text());
  // Cleared before the empty check, so blanks alone also vanish from the field without being sent.
  text->setText("");
  if (message.empty()) return;
  // The reply may arrive after the controller is gone; the weak pointer expires with alive_, and
  // the callback then leaves `this` alone.
  std::weak_ptr<bool> alive = alive_;
  viewModel_->postFeedback(message, [this, alive, message](const std::optional<Error>& error) {
    if (!error || alive.expired()) return;
    // Nothing typed is lost: the text comes back unless the user has typed again meanwhile.
    if (GrowingTextView* field = textView(); field && field->text().empty()) field->setText(message);
    ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(*error)));
  });
}

void QKLFeedbackViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Tracking starts before the field takes focus, so the keyboard signal this causes is received.
  startKeyboardTracking();
  if (isKeyboadOpenning_ && textView()) textView()->becomeFirstResponder();
}

void QKLFeedbackViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  GrowingTextView* text = textView();
  isKeyboadOpenning_ = text && text->isFirstResponder();
  if (text) text->resignFirstResponder();
  // Clearing on the way out also covers feedback counted while the screen was open.
  if (services_.clearCount) services_.clearCount(ProfileRows::feedbackCountKey());
  stopKeyboardTracking();
}

void QKLFeedbackViewController::startKeyboardTracking() {
  // Drops earlier connections first, so a repeated call can't make the handlers run twice per
  // signal.
  stopKeyboardTracking();
  keyboardShow_ = QObject::connect(&Keyboard::shared(), &Keyboard::willShow, view(), [this](QRectF endFrame) {
    isKeyboadOpenning_ = true;
    QWidget* root = view();
    // The keyboard frame is mapped from window to root coordinates. If its top lands at 450 in a
    // root 700 high, 250 is covered; a frame starting below the root gives a negative value, which
    // becomes 0.
    const double top = root->mapFrom(root->window(), endFrame.topLeft().toPoint()).y();
    bottomHeight_ = std::max(0.0, root->height() - top);
    std::weak_ptr<bool> alive = alive_;
    // The delay lets layout() below shrink the table first, so the scroll works with the new
    // height.
    QTimer::singleShot(10, root, [this, alive] {
      if (!alive.expired()) scrollToBottom();
    });
    layout();
  });
  keyboardHide_ = QObject::connect(&Keyboard::shared(), &Keyboard::willHide, view(), [this] {
    isKeyboadOpenning_ = false;
    bottomHeight_ = 0;
    layout();
  });
}

// Disconnecting a connection that was never made or is already cut does nothing, so this can be
// called at any time.
void QKLFeedbackViewController::stopKeyboardTracking() {
  QObject::disconnect(keyboardShow_);
  QObject::disconnect(keyboardHide_);
}

}  // namespace qkl
