#include "circle/screens/MyMessageViewController.h"

#include <chrono>

#include "circle/FeedPhotoPolicy.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "ui/NavigationController.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"

namespace qkl {
namespace {

constexpr double kRowHeight = 96;

std::string nameOf(const std::shared_ptr<QKLUserInfo>& user) { return user ? user->nickName().value_or("") : std::string(); }

}  // namespace

MessageTableViewCell::MessageTableViewCell() : TableViewCell(TableViewCellStyle::kDefault, "MessageTableViewCell") {
  avatar_ = new ImageView(contentView());
  titleName_ = new Label(contentView());
  titleName_->setTextFont(systemFont(14));
  titleName_->setTextColor(QColor(0x42, 0x73, 0x9a));
  content_ = new Label(contentView());
  content_->setTextFont(systemFont(14));
  feedContent_ = new Label(contentView());
  feedContent_->setTextFont(systemFont(12));
  feedContent_->setTextColor(QColor(0x88, 0x88, 0x88));
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(11));
  time_->setTextColor(QColor(0xaa, 0xaa, 0xaa));
}

void MessageTableViewCell::setCellData(const QKLMiniFeed& message, const FeedRowServices* rows) {
  std::string title = nameOf(message.user());
  if (const std::string word = MyMessageViewModel::actionWord(message); !word.empty()) {
    title += " " + word + " " + nameOf(message.reply());
  }
  titleName_->setText(title);
  content_->setText(MyMessageViewModel::messageLine(message));
  const auto& origin = message.origin();
  std::string quote = origin && origin->content() && origin->content()->text() ? *origin->content()->text() : std::string();
  if (quote.empty() && origin && origin->photoList() && !origin->photoList()->empty()) quote = "图片：";
  feedContent_->setText(quote);
  time_->setText(qklTimeAgo(Clock::TimePoint(std::chrono::seconds(message.createTime()))));
  const auto& author = message.user();
  const auto url = author ? author->avatarURL() : std::nullopt;
  if (url && rows && feedPhotoUrlAllowed(*url, rows->trustedPhotoHosts, {}, false)) {
    qkl_setImageWithURL(*avatar_, *url, Image::named("avatar_default"));
  } else {
    avatar_->setImage(Image::named("avatar_default"));
  }
  setAccessibleName(QString::fromStdString(title + " " + MyMessageViewModel::messageLine(message)));
}

void MessageTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = contentView()->width();
  avatar_->setGeometry(10, 10, 40, 40);
  titleName_->setGeometry(60, 8, width - 70, 20);
  content_->setGeometry(60, 30, width - 70, 20);
  feedContent_->setGeometry(60, 52, width - 70, 18);
  time_->setGeometry(60, 72, width - 70, 16);
}

MyMessageViewController::MyMessageViewController(CircleScreenServices services) : services_(std::move(services)) {
  viewModel_ = MyMessageViewModel::create(services_.models);
  setTitle("我的消息");
  setHidesBottomBarWhenPushed(true);
}

MyMessageViewController::~MyMessageViewController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void MyMessageViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(Qt::white);
  table_->registerCell("MessageTableViewCell", [] { return new MessageTableViewCell(); });
  table_->setAccessibleName(QStringLiteral("我的消息"));
  setView(table_);
}

void MyMessageViewController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  navigationItem()->setRightBarButtonItems({BarButtonItem::withTitle("清空", [this] { clearAll(); })});
  subscriptions_ += triggerPullToRefreshSignal(table_).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    viewModel_->setLoadMore(false);
    fetch();
  });
  subscriptions_ += triggerInfiniteScrollingSignal(table_).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { fetch(); });
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this](const bool&) {
    if (!update_) {
      update_ = true;
      viewModel_->setLoadMore(false);
      fetch();
    }
    clearCount();
  });
  showLoading(table_, QStringLiteral("加载中..."));
}

void MyMessageViewController::viewDidAppear(bool) { viewModel_->setActive(true); }

void MyMessageViewController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void MyMessageViewController::clearCount() {
  if (services_.models.clearCount) services_.models.clearCount("feed.newMyFeed");
}

void MyMessageViewController::fetch() {
  subscriptions_ += viewModel_->fetchMessages().subscribe(
      [](const bool&) {},
      [this](const Error& error) {
        if (!table_) return;
        if (auto* refresh = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
        if (viewModel_->messageList().empty()) showOverlayTip(table_, QString::fromStdString(errorMessage(error)));
      },
      [this] {
        clearCount();
        viewModel_->setLoadMore(true);
        reload();
      });
}

void MyMessageViewController::reload() {
  if (!table_) return;
  if (auto* refresh = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
    more->stopAnimating();
    more->setEnabled(viewModel_->hasMore().value_or(false));
  }
  table_->reloadData();
  if (viewModel_->messageList().empty()) {
    showTip(table_, QStringLiteral("还没有消息哦"), std::string("null_message"));
  } else {
    dismissTip(table_);
  }
}

void MyMessageViewController::clearAll() {
  if (viewModel_->messageList().empty()) {
    reload();
    return;
  }
  StatusOverlay::showBusy(QStringLiteral("清空消息中..."));
  subscriptions_ += viewModel_->clearMessages().subscribe(
      [](const bool&) {},
      [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
      [this] {
        StatusOverlay::dismiss();
        reload();
      });
}

int MyMessageViewController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->messageList().size()); }

TableViewCell* MyMessageViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<MessageTableViewCell*>(table.dequeueReusableCell("MessageTableViewCell"));
  const auto& list = viewModel_->messageList();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < list.size()) {
    cell->setCellData(*list[static_cast<size_t>(indexPath.row)], services_.rows.get());
  }
  return cell;
}

void MyMessageViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  const auto& list = viewModel_->messageList();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= list.size()) return;
  auto detail = std::make_shared<QKLFeedDetailController>(services_, list[static_cast<size_t>(indexPath.row)]->feedId());
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(detail, true);
}

double MyMessageViewController::heightForRow(TableView&, const IndexPath&) { return kRowHeight; }

}  // namespace qkl
