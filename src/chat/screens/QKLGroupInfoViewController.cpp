/*
 * Shows a group's name, head count and members as a grid inside one scroll view. viewDidLoad draws
 * what the view model holds at once, then starts the member fetch, whose completion draws
 * everything again. reloadData makes the headers and cells, and layoutGrid places them; both walk
 * the sections in the same order, because the cells sit in one flat list without their position.
 * The loading overlay is tracked by a flag, so the fetch's answer, leaving the screen and
 * destruction can each end it.
 */
#include "chat/screens/QKLGroupInfoViewController.h"

#include <cmath>

#include "chat/screens/QKLGroupInfoCollectionViewCell.h"
#include "chat/screens/QKLGroupInfoHeader.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLAvatar.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace qkl {

QKLGroupInfoViewController::QKLGroupInfoViewController(QKLGroupInfoViewModel::Services services)
    : services_(std::move(services)) {
  setTitle("群聊信息");
}

QKLGroupInfoViewController::~QKLGroupInfoViewController() {
  *alive_ = false;
  // Takes the overlay down if the screen goes away while the fetch is still running.
  endLoading();
}

void QKLGroupInfoViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  // A value that is not a string is ignored and leaves the fields as they were.
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return;
  if (name == "groupId") groupId_ = *text;
  if (name == "groupTitle") groupTitle_ = *text;
}

void QKLGroupInfoViewController::loadView() {
  scroll_ = new ScrollView();
  scroll_->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
  scroll_->setAccessibleName(QStringLiteral("群聊信息"));
  setView(scroll_);
}

void QKLGroupInfoViewController::viewDidLoad() {
  setTitle("群聊信息");
  // The group id is read for the fetch below, so it has to be set before the view loads; a later
  // setGroupId starts no new fetch.
  viewModel_ = std::make_shared<QKLGroupInfoViewModel>(services_);
  reloadData();
  ProgressOverlay::showLoadingWithTip(QStringLiteral("正在加载..."));
  loadingShown_ = true;
  std::weak_ptr<bool> alive = alive_;
  loads_ += viewModel_->fetchMemberListWithGroupId(groupId_).subscribe(
      [](const bool&) {},
      [this, alive](const Error& error) {
        // alive_ is declared after loads_ and so destroyed before it; an answer arriving while
        // loads_ is torn down already finds the pointer expired and leaves the members alone.
        if (alive.expired()) return;
        // The loading overlay goes first, so that hiding it cannot take the error message away.
        endLoading();
        if (!left_) ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
      },
      [this, alive] {
        if (alive.expired()) return;
        endLoading();
        reloadData();
      });
}

// The overlay is not raised again on return, but an error that arrives from now on is shown.
void QKLGroupInfoViewController::viewWillAppear(bool) { left_ = false; }

void QKLGroupInfoViewController::viewWillDisappear(bool) {
  left_ = true;
  endLoading();
}

void QKLGroupInfoViewController::endLoading() {
  // Hides just the overlay this screen raised: a second call does nothing and leaves alone what
  // another screen may be showing.
  if (!loadingShown_) return;
  loadingShown_ = false;
  ProgressOverlay::hide();
}

void QKLGroupInfoViewController::reloadData() {
  if (!scroll_) return;
  // The old widgets are freed once control returns to the event loop; the pointers may be null if
  // a widget was already destroyed.
  for (auto& header : headers_) {
    if (header) header->deleteLater();
  }
  for (auto& cell : cells_) {
    if (cell) cell->deleteLater();
  }
  headers_.clear();
  cells_.clear();
  View* content = scroll_->contentView();
  for (int section = 0; section < 3; ++section) {
    auto* header = new QKLGroupInfoHeader(section == 0, content);
    if (section == 0) {
      header->classNameLabel()->setText(groupTitle_);
      header->stuNumberLabel()->setText(std::to_string(viewModel_->totalPersonCount()));
    } else {
      header->sectionNameLabel()->setText(QKLGroupInfoViewModel::titleStringWithIndexPath(section));
    }
    // Qt keeps a child added to an already visible parent hidden until it is shown, which is the
    // case on the reload after the fetch.
    header->show();
    headers_.push_back(header);
    if (section == 0) continue;
    for (int64_t row = 0; row < viewModel_->personCountWithSection(section); ++row) {
      auto* cell = new QKLGroupInfoCollectionViewCell(content);
      cell->setProperty("section", section);
      std::shared_ptr<QKLPerson> person = viewModel_->personWithIndexPath(section, row);
      // A missing person or avatar address becomes an empty string, with the default picture
      // passed along.
      qkl_setImageWithURL(*cell->avatar(), person && person->avatarUrl() ? *person->avatarUrl() : std::string(),
                          Image::named("avatar_default"));
      cell->avatar()->setUserLink(viewModel_->userLinkWithIndexPath(section, row));
      const std::string name = viewModel_->nameWithIndexPath(section, row).value_or("");
      cell->nameLabel()->setText(name);
      cell->setAccessibleName(QString::fromStdString(name));
      cell->show();
      cells_.push_back(cell);
    }
  }
  layoutGrid();
}

void QKLGroupInfoViewController::viewDidLayoutSubviews() { layoutGrid(); }

void QKLGroupInfoViewController::layoutGrid() {
  if (!scroll_) return;
  // Before the view has a size, 375 stands in for the width.
  const double width = scroll_->width() > 0 ? scroll_->width() : 375;
  // At width 375, (375 - 8) / 64 gives 5 columns; the minimum of 1 keeps the divisions below valid
  // on a very narrow view.
  const int columns = std::max(1, static_cast<int>((width - 8) / QKLGroupInfoCollectionViewCell::kWidth));
  // The rest is shared among the gaps, the two outer edges included: (375 - 320) / 6 is about 9.2.
  const double spare = (width - columns * QKLGroupInfoCollectionViewCell::kWidth) / (columns + 1);
  double y = 0;
  size_t next = 0;
  // The bound on headers_ also covers a layout pass before the first reloadData, when there is no
  // view model to ask yet.
  for (int section = 0; section < 3 && section < static_cast<int>(headers_.size()); ++section) {
    const double height = section == 0 ? QKLGroupInfoHeader::kInfoHeight : QKLGroupInfoHeader::kSectionHeight;
    if (headers_[section]) headers_[section]->setGeometry(0, static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    y += height;
    if (section == 0) continue;
    const int64_t count = viewModel_->personCountWithSection(section);
    // next runs on across sections, matching the order in which reloadData filled cells_.
    for (int64_t row = 0; row < count && next < cells_.size(); ++row, ++next) {
      const int64_t column = row % columns;
      const int64_t line = row / columns;
      if (cells_[next]) {
        cells_[next]->setGeometry(static_cast<int>(spare + column * (QKLGroupInfoCollectionViewCell::kWidth + spare)),
                                  static_cast<int>(y + line * QKLGroupInfoCollectionViewCell::kHeight),
                                  static_cast<int>(QKLGroupInfoCollectionViewCell::kWidth),
                                  static_cast<int>(QKLGroupInfoCollectionViewCell::kHeight));
      }
    }
    // A part-filled line counts as a whole one: 7 members in 5 columns take 2 lines, 168 high; an
    // empty section adds nothing.
    y += std::ceil(static_cast<double>(count) / columns) * QKLGroupInfoCollectionViewCell::kHeight;
  }
  scroll_->setContentSize(QSizeF(width, y + 20));
}

}  // namespace qkl
