#include "circle/screens/QKLMyPostsController.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <chrono>

#include "common/FeedPhotoPolicy.h"
#include "circle/MyPostRowLayout.h"
#include "circle/screens/ClassCircleWriteViewController.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "common/AttributedTextSize.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {
namespace {

// The strip over the posts: the pattern image "time_line" repeated across the table.
class TimeLineStrip : public TableViewHeaderFooterView {
 public:
  TimeLineStrip() : TableViewHeaderFooterView("time_line") { setAccessibleName(QStringLiteral("time_line")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    static const QImage tile = Image::named("time_line").toImage(QSizeF(1080, 18), 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int x = 0; x < width(); x += 1080) painter.drawImage(QRectF(x, 0, 1080, 18), tile);
  }
};

constexpr double kHeaderHeight = 120;
constexpr double kLeft = 82;
constexpr double kTop = 6;

const TextMeasurer& measurerOf(const FeedRowServices* rows) {
  static const QtTextMeasurer fallback;
  return rows && rows->measurer ? *rows->measurer : fallback;
}

double textHeight(const AttributedText& text, double width, const FeedRowServices* rows) {
  return sizeThatFitsAttributedString(measurerOf(rows), text, {width, 0}, 0).height;
}

Clock::TimePoint timeOf(int64_t seconds) { return Clock::TimePoint(std::chrono::seconds(seconds)); }

bool photoAllowed(const std::string& url, const FeedRowServices* rows, bool ownPlaceholder) {
  if (!rows) return false;
  return feedPhotoUrlAllowed(url, rows->trustedPhotoHosts, rows->stagingFolder, ownPlaceholder);
}

}  // namespace

QKLMyPostsHeaderView::QKLMyPostsHeaderView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  avatar_ = new ImageView(this);
  avatar_->setImage(Image::named("avatar_default"));
  time_ = new Label(this);
  time_->setTextFont(systemFont(14));
  time_->setTextColor(QColor(0x66, 0x66, 0x66));
  time_->hide();
  post_ = new Button(this);
  post_->setTitle("发动态");
  post_->setTitleColor(QColor(0x39, 0xb5, 0x4a));
  post_->setTitleFont(systemFont(15));
  post_->setAccessibleName(QStringLiteral("发动态"));
  resize(375, static_cast<int>(kHeaderHeight));
}

void QKLMyPostsHeaderView::setJoinTodayData(const std::string& days, int32_t) {
  const QString text = QStringLiteral("记录了 %1 天的时光").arg(QString::fromStdString(days));
  time_->setText(text);
  QTextLayout::FormatRange range;
  range.start = 4;
  range.length = static_cast<int>(QString::fromStdString(days).size());
  range.format.setFont(systemFont(17));
  range.format.setForeground(QColor(0xff, 0xce, 0x0c));
  time_->setFormats({range});
  time_->show();
}

void QKLMyPostsHeaderView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  avatar_->setGeometry(15, 20, 60, 60);
  time_->setGeometry(90, 30, std::max(0, width() - 100), 24);
  post_->setGeometry(90, 62, 80, 28);
}

QKLMyPostNormalCell::QKLMyPostNormalCell() : TableViewCell(TableViewCellStyle::kDefault, "QKLMyPostNormalCell") {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  content_ = new QKLAttributedLabel(contentView());
  content_->setNumberOfLines(0);
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(15));
  time_->setTextColor(QColor(0x33, 0x33, 0x33));
  for (auto& image : images_) {
    image = new QKLTouchedImageView(contentView());
    image->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
    image->hide();
  }
}

void QKLMyPostNormalCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (auto* image : images_) {
    image->cancelImageLoad();
    image->setImage(Image());
    image->hide();
  }
  content_->setAttributedText(AttributedText());
  content_->clearLinks();
  photoCount_ = 0;
  hasText_ = false;
}

void QKLMyPostNormalCell::updateUIWithData(const QKLFeed& feed, const FeedRowServices* rows, bool ownPlaceholder) {
  const auto& text = feed.content();
  hasText_ = text && text->text() && !text->text()->empty();
  if (hasText_) {
    content_->setAttributedText(bodyAttributeString(*text));
    content_->clearLinks();
    content_->setLinkText(*text);
  } else {
    content_->setAttributedText(AttributedText());
    content_->clearLinks();
  }
  time_->setText(mypost::timeText(timeOf(feed.createTime()), Clock::current().now(), false));
  const std::vector<std::string> photos = feed.photoList() ? *feed.photoList() : std::vector<std::string>();
  photoCount_ = static_cast<int>(std::min<size_t>(photos.size(), images_.size()));
  for (size_t i = 0; i < images_.size(); ++i) {
    QKLTouchedImageView* image = images_[i];
    if (static_cast<int>(i) >= photoCount_) {
      image->hide();
      continue;
    }
    image->setPhotoUrls(photos);
    image->show();
    if (photoAllowed(photos[i], rows, ownPlaceholder)) {
      qkl_setImageWithURL(*image, thumbnailUrlWithOriginUrl(*image, photos[i]).value_or(photos[i]));
    } else {
      image->cancelImageLoad();
      image->setImage(Image());
    }
  }
  setAccessibleName(QString::fromStdString(text && text->text() ? *text->text() : std::string()));
  setNeedsLayout();
}

void QKLMyPostNormalCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = mypost::contentWidth(contentView()->width());
  time_->setGeometry(12, static_cast<int>(kTop), static_cast<int>(kLeft - 16), 20);
  double y = kTop;
  if (hasText_) {
    const QSizeF size = content_->sizeThatFits(QSizeF(width, 0));
    content_->setGeometry(QRectF(kLeft, y, width, size.height()).toRect());
    y += size.height();
  } else {
    content_->setGeometry(static_cast<int>(kLeft), static_cast<int>(y), static_cast<int>(width), 0);
  }
  if (photoCount_ == 0) return;
  y += mypost::kGap;
  const mypost::Grid grid = mypost::grid(photoCount_, width);
  for (int i = 0; i < photoCount_; ++i) {
    const double x = kLeft + (grid.width + mypost::kGap) * (i % grid.columns);
    const double top = y + (grid.height + mypost::kGap) * (i / grid.columns);
    images_[static_cast<size_t>(i)]->setGeometry(QRectF(x, top, grid.width, grid.height).toRect());
  }
}

double QKLMyPostNormalCell::cellHeight(const std::shared_ptr<QKLLinkText>& text, int photoCount, double tableWidth,
                                       const FeedRowServices* rows) {
  const double width = mypost::contentWidth(tableWidth);
  const double textPart =
      text && text->text() && !text->text()->empty() ? textHeight(bodyAttributeString(*text), width, rows) : 0;
  return mypost::normalRowHeight(textPart, std::min(photoCount, 9), width);
}

QKLProfileShareCell::QKLProfileShareCell() : TableViewCell(TableViewCellStyle::kDefault, "QKLProfileShareCell") {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(14));
  cover_ = new ImageView(contentView());
  cover_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(15));
  content_ = new Label(contentView());
  content_->setTextFont(systemFont(14));
  content_->setNumberOfLines(0);
}

void QKLProfileShareCell::updateUIWithData(const QKLFeed& feed, const FeedRowServices* rows) {
  const auto& share = feed.share();
  title_->setText(share && share->title() ? *share->title() : std::string());
  cover_->cancelImageLoad();
  cover_->setImage(Image());
  if (share && share->coverURL() && photoAllowed(*share->coverURL(), rows, false)) {
    qkl_setImageWithURL(*cover_, thumbnailUrlWithOriginUrl(*cover_, *share->coverURL()).value_or(*share->coverURL()));
  }
  time_->setText(mypost::timeText(timeOf(feed.createTime()), Clock::current().now(), true));
  const std::string text = feed.content() && feed.content()->text() ? *feed.content()->text() : std::string();
  content_->setText(text);
  setAccessibleName(QString::fromStdString(text));
}

void QKLProfileShareCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = contentView()->width();
  time_->setGeometry(12, static_cast<int>(kTop), static_cast<int>(kLeft - 16), 20);
  const int textWidth = std::max(0, width - 94);
  content_->setGeometry(static_cast<int>(kLeft), static_cast<int>(kTop), textWidth,
                        std::max(0, contentView()->height() - 50 - 12 - static_cast<int>(kTop)));
  cover_->setGeometry(static_cast<int>(kLeft), contentView()->height() - 50 - 6, 44, 44);
  title_->setGeometry(static_cast<int>(kLeft) + 50, contentView()->height() - 50 - 6, std::max(0, textWidth - 50), 44);
}

double QKLProfileShareCell::cellHeight(const std::string& text, double tableWidth, const FeedRowServices* rows) {
  if (text.empty()) return mypost::shareRowHeight(0, false);
  QKLLinkText plain;
  plain.setText(text);
  return mypost::shareRowHeight(textHeight(bodyAttributeString(plain), std::max(0.0, tableWidth - 94), rows), true);
}

QKLMyPostsController::QKLMyPostsController(CircleScreenServices services)
    : services_(services.models), screens_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
}

QKLMyPostsController::~QKLMyPostsController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void QKLMyPostsController::setUserInfo(std::shared_ptr<QKLUserInfo> userInfo) {
  userInfo_ = std::move(userInfo);
  userId_ = userInfo_ ? userInfo_->userId() : 0;
}

void QKLMyPostsController::setRouteValue(const std::string& name, const RouteValue& value) {
  // A person page names the user after the id.
  if (name == "nickName" || name == "avatarURL") {
    const auto* text = std::get_if<std::string>(&value);
    if (!text || !userInfo_ || userInfo_->userId() == services_.loginUserId()) return;
    if (name == "nickName") {
      userInfo_->setNickName(*text);
    } else {
      userInfo_->setAvatarURL(*text);
    }
    return;
  }
  if (name != "userId") return;
  int64_t id = 0;
  if (const auto* number = std::get_if<int64_t>(&value)) id = *number;
  if (const auto* text = std::get_if<std::string>(&value)) {
    try {
      id = std::stoll(*text);
    } catch (...) {
      id = 0;
    }
  }
  if (id <= 0) return;
  // The own album shows the signed-in user's record; another user's starts with the id (a person page adds
  // the name and avatar).
  auto me = services_.loginUser ? services_.loginUser() : nullptr;
  if (me && me->userId() == id) {
    setUserInfo(me);
  } else {
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(id);
    setUserInfo(user);
  }
}

void QKLMyPostsController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(Qt::white);
  table_->registerCell("QKLMyPostNormalCell", [] { return new QKLMyPostNormalCell(); });
  table_->registerCell("QKLProfileShareCell", [] { return new QKLProfileShareCell(); });
  table_->registerHeaderFooter("time_line", [] { return new TimeLineStrip; });
  table_->setAccessibleName(QStringLiteral("相册"));
  header_ = new QKLMyPostsHeaderView;
  table_->setTableHeaderView(header_);
  setView(table_);
}

void QKLMyPostsController::viewDidLoad() {
  viewModel_ = QKLMyPostViewModel::create(services_);
  viewModel_->setUserId(userId_);
  const std::string name = userInfo_ && userInfo_->nickName() ? *userInfo_->nickName() : std::string();
  setTitle(name + "的相册");
  const auto avatar = userInfo_ ? userInfo_->avatarURL() : std::nullopt;
  if (avatar && photoAllowed(*avatar, screens_.rows.get(), false)) {
    ImageView& view = *header_->avatarImageView();
    qkl_setImageWithURL(view, thumbnailUrlWithOriginUrl(view, *avatar).value_or(*avatar), Image::named("avatar_default"));
  }
  header_->postButton()->setTapAction([this] {
    if (services_.statistic) services_.statistic("40200_02", {});
    openWriter();
  });
  table_->setDataSource(this);
  table_->setDelegate(this);
  subscriptions_ += triggerPullToRefreshSignal(table_).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    viewModel_->setLoadMore(false);
    fetch();
  });
  subscriptions_ += triggerInfiniteScrollingSignal(table_).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { fetch(); });
  subscriptions_ += viewModel_->hasMoreSignal().subscribeNext([this](const std::optional<bool>& hasMore) {
    if (!hasMore || !table_) return;
    if (auto* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) pull->stopAnimating();
    if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
      more->stopAnimating();
      more->setEnabled(*hasMore);
    }
  });
  subscriptions_ += viewModel_->fetchFeedListSignal().subscribeNext([this](const bool&) { showResult(); });
  if (viewModel_->favoriteList().empty()) {
    showLoading(table_, QStringLiteral("加载中..."));
  } else {
    dismissTip(table_);
  }
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  if (viewModel_->isOwnList()) {
    navigationItem()->setRightBarButtonItems(
        {BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(
                                             [this](QWidget* parent) {
                                               auto* button = new Button(parent);
                                               button->setTitle("消息");
                                               button->setTitleFont(systemFont(16));
                                               button->setTitleColor(QColor(0x39, 0xb5, 0x4a));
                                               button->setAccessibleName(QStringLiteral("消息"));
                                               button->resize(40, 40);
                                               // A plain red dot while the count is not "0".
                                               badge_ = new View(button);
                                               badge_->setBackgroundColor(QColor::fromRgbF(0.918, 0.271, 0.294));
                                               badge_->setCornerRadius(4);
                                               badge_->setGeometry(40 - 8 - 3, 10, 8, 8);
                                               badge_->setVisible(badgeText_ != "0");
                                               return button;
                                             },
                                             [this] {
                                               if (services_.statistic) services_.statistic("40200_01", {});
                                               openMessages();
                                             })});
    if (services_.myFeedCounts) {
      subscriptions_ += services_.myFeedCounts().subscribeNext([this](const CircleServices::Counts& counts) {
        if (counts) refreshBadge(counts);
      });
    }
    if (services_.storedCount) {
      auto stored = services_.storedCount("feed.newMyFeed");
      refreshBadge(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(stored ? 1 : 0, stored));
    }
  } else {
    header_->postButton()->hide();
  }
  // The one automatic refresh.
  update_ = true;
  refresh();
}

void QKLMyPostsController::refresh() {
  viewModel_->setLoadMore(false);
  fetch();
}

void QKLMyPostsController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  if (screens_.pageEvent) screens_.pageEvent("40200_03");
}

void QKLMyPostsController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (screens_.cancelPageEvent) screens_.cancelPageEvent("40200_03");
}

void QKLMyPostsController::fetch() {
  subscriptions_ += viewModel_->fetchUserRecordList(userId_).subscribe(
      [](const QKLMyPostViewModel::Feeds&) {},
      [this](const Error& error) {
        if (!table_) return;
        if (auto* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) pull->stopAnimating();
        showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [this] {
        showResult();
        viewModel_->setLoadMore(true);
      });
}

void QKLMyPostsController::showResult() {
  if (!table_) return;
  if (viewModel_->feedListCount() == 0) {
    showTip(table_, QStringLiteral("当前没有动态"), std::nullopt);
  } else {
    dismissTip(table_);
    header_->setJoinTodayData(viewModel_->userJoinToday(), userInfo_ ? userInfo_->role() : 0);
  }
  table_->reloadData();
}

std::string QKLMyPostsController::badgeText(const CircleServices::Counts& counts, const std::string& current) {
  if (!counts || counts->empty() || !counts->front()) return current;
  const VQCount& count = *counts->front();
  switch (count.type()) {
    case 0:
      return "0";
    case 1:
      return count.value() ? "1" : "0";
    case 2: {
      const std::string value = count.value().value_or("");
      int64_t number = 0;
      for (char c : value) {
        if (c < '0' || c > '9' || number > 1000000000) {
          number = 0;
          break;
        }
        number = number * 10 + (c - '0');
      }
      return !value.empty() && number > 0 ? value : "0";
    }
    default:
      return current;
  }
}

void QKLMyPostsController::refreshBadge(const CircleServices::Counts& counts) {
  badgeText_ = badgeText(counts, badgeText_);
  if (badge_) badge_->setVisible(badgeText_ != "0");
}

void QKLMyPostsController::openWriter() { push(std::make_shared<ClassCircleWriteViewController>(screens_)); }

void QKLMyPostsController::openMessages() { push(std::make_shared<MyMessageViewController>(screens_)); }

void QKLMyPostsController::push(std::shared_ptr<ViewController> screen) {
  screen->setHidesBottomBarWhenPushed(true);
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

double QKLMyPostsController::heightForHeader(TableView&, int) { return viewModel_->feedListCount() > 0 ? 18 : 0; }

TableViewHeaderFooterView* QKLMyPostsController::viewForHeader(TableView& table, int) {
  if (viewModel_->feedListCount() == 0) return nullptr;
  return table.dequeueReusableHeaderFooterView("time_line");
}

double QKLMyPostsController::heightForFooter(TableView&, int) { return 0.1; }

int QKLMyPostsController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->feedListCount()); }

TableViewCell* QKLMyPostsController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto feed = indexPath.row >= 0 ? viewModel_->feedForIndex(static_cast<size_t>(indexPath.row)) : nullptr;
  if (feed && feed->feedType() == 1) {
    auto* cell = static_cast<QKLProfileShareCell*>(table.dequeueReusableCell("QKLProfileShareCell"));
    cell->updateUIWithData(*feed, screens_.rows.get());
    return cell;
  }
  auto* cell = static_cast<QKLMyPostNormalCell*>(table.dequeueReusableCell("QKLMyPostNormalCell"));
  if (feed) cell->updateUIWithData(*feed, screens_.rows.get(), feed->feedId() == 0 && viewModel_->isOwnList());
  return cell;
}

double QKLMyPostsController::heightForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.row < 0) return 0;
  const auto row = static_cast<size_t>(indexPath.row);
  if (const double cached = viewModel_->heightInCache(row); cached >= 0) return cached;
  auto feed = viewModel_->feedForIndex(row);
  if (!feed) return 0;
  double height = 0;
  if (feed->feedType() == 1) {
    const std::string text = feed->content() && feed->content()->text() ? *feed->content()->text() : std::string();
    height = QKLProfileShareCell::cellHeight(text, table.width(), screens_.rows.get());
  } else {
    const int photos = feed->photoList() ? static_cast<int>(feed->photoList()->size()) : 0;
    height = QKLMyPostNormalCell::cellHeight(feed->content(), photos, table.width(), screens_.rows.get());
  }
  viewModel_->cacheHeight(height, row);
  return height;
}

void QKLMyPostsController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  auto feed = indexPath.row >= 0 ? viewModel_->feedForIndex(static_cast<size_t>(indexPath.row)) : nullptr;
  if (!feed || feed->feedId() == 0) return;
  push(std::make_shared<QKLFeedDetailController>(screens_, feed->feedId()));
}

}  // namespace qkl
