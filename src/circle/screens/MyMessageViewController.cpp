/*
 * Lists the messages about posts, a row for each, with a grey box quoting the post. Activation, a
 * pushed count and a pull lead to a fetch of the first page, scrolling on to a fetch of more, and
 * a finished fetch ends in reload(), which reads the view model's list again. Row heights are
 * worked out without a cell, so cellHeightWithMiniFeed(), layoutSubviews() and paintEvent() rest
 * on the same measures and must change together. Without row services no remote picture is loaded
 * and a default text measurer is used.
 */
#include "circle/screens/MyMessageViewController.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "common/FeedPhotoPolicy.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "ui/NavigationController.h"
#include "common/AttributedTextSize.h"
#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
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
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

// The quote box begins 62 below the row's top and ends 13 above its bottom, and text without a
// picture sits 12 in from its sides. The fixed heights in cellHeightWithMiniFeed() count on these.
constexpr double kQuoteTop = 62;
constexpr double kQuoteInset = 12;
constexpr double kBottomMargin = 13;

// An absent string and an empty one both count as no text, so such a post without photos gets no
// quote box.
bool hasText(const std::shared_ptr<QKLLinkText>& text) { return text && text->text() && !text->text()->empty(); }

bool hasPhotos(const QKLFeed* origin) { return origin && origin->photoList() && !origin->photoList()->empty(); }

const TextMeasurer& defaultMeasurer() {
  // Made on first use and shared by later calls; heightForRow() falls back on it.
  static const QtTextMeasurer measurer;
  return measurer;
}

// A name that opens its user; nothing when the user has none.
void setUserName(QKLAttributedLabel& label, const QKLUserInfo* user) {
  // The links of the user shown before must go even when the new one has no name, or the empty
  // label would keep an old target.
  label.clearLinks();
  auto link = linkTextWithUser(user);
  if (!link || !link->text() || link->text()->empty()) {
    label.setText(std::string());
    return;
  }
  label.setAttributedText(bodyAttributeString(*link));
  label.setLinkText(*link);
}

}  // namespace

MessageTableViewCell::MessageTableViewCell() : TableViewCell(TableViewCellStyle::kDefault, "MessageTableViewCell") {
  avatar_ = new QKLAvatar(contentView());
  titleName_ = new QKLAttributedLabel(contentView());
  titleName_->setNumberOfLines(1);
  repliedNameLabel_ = new Label(contentView());
  repliedNameLabel_->setTextFont(systemFont(14));
  repliedNameLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  repliedName_ = new QKLAttributedLabel(contentView());
  repliedName_->setNumberOfLines(1);
  content_ = new Label(contentView());
  content_->setTextFont(systemFont(14));
  feedContent_ = new QKLAttributedLabel(contentView());
  feedContent_->setNumberOfLines(0);
  picImage_ = new ImageView(contentView());
  picImage_->setContentMode(ContentMode::kScaleAspectFill);
  picImage_->setBackgroundColor(QColor(0xee, 0xee, 0xee));
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(11));
  time_->setTextColor(QColor(0xaa, 0xaa, 0xaa));
  time_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Starts from the same empty state as a reused cell. The call comes last because it touches the
  // views made above.
  prepareForReuse();
}

void MessageTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Pictures first: another user's avatar or post never shows in this row.
  avatar_->cancelImageLoad();
  avatar_->setImage(Image());
  avatar_->setUserLink(std::nullopt);
  picImage_->cancelImageLoad();
  picImage_->setImage(Image());
  // Width 0 stands for no picture: layoutSubviews() then hides the view and starts the text
  // further left.
  picImageWidth_ = 0;
  for (QKLAttributedLabel* label : {titleName_, repliedName_, feedContent_}) {
    label->setText(std::string());
    label->clearLinks();
  }
  repliedNameLabel_->setText(std::string());
  repliedNameLabel_->hide();
  repliedName_->hide();
  content_->setText(std::string());
  time_->setText(std::string());
}

// Expects a cell emptied by prepareForReuse(): what the message lacks, such as a quoted text or a
// picture, is left untouched here and not cleared.
void MessageTableViewCell::setCellData(const QKLMiniFeed& message, const FeedRowServices* rows) {
  // The word stands between the two names, as in "A 回复 B". Another type leaves it empty.
  switch (message.type()) {
    case 3:
      repliedNameLabel_->setText(std::string("收藏"));
      break;
    case 2:
      repliedNameLabel_->setText(std::string("赞"));
      break;
    case 1:
      repliedNameLabel_->setText(std::string("回复"));
      break;
    default:
      break;
  }
  content_->setText(MyMessageViewModel::messageLine(message));
  const QKLUserInfo* author = message.user().get();
  setUserName(*titleName_, author);
  const auto url = author ? author->avatarURL() : std::nullopt;
  // A remote avatar needs an address, row services and a yes from feedPhotoUrlAllowed(); failing
  // one of these, the default picture is shown. Where no thumbnail address can be made, the
  // original one is loaded.
  if (url && rows && feedPhotoUrlAllowed(*url, rows->trustedPhotoHosts, {}, false)) {
    qkl_setImageWithURL(*avatar_, thumbnailUrlWithOriginUrl(*avatar_, *url).value_or(*url), Image::named("avatar_default"));
  } else {
    avatar_->setImage(Image::named("avatar_default"));
  }
  // Takes the link that setUserName() has just put into the name, so avatar and name open the same
  // user; without a link the avatar keeps none.
  if (!titleName_->links().empty()) avatar_->setUserLink(titleName_->links().front().target);
  // The second name, only when the message names a user with a name.
  const QKLUserInfo* replied = message.reply().get();
  const bool named = replied && replied->nickName() && !replied->nickName()->empty();
  repliedNameLabel_->setVisible(named);
  repliedName_->setVisible(named);
  if (named) setUserName(*repliedName_, replied);
  const QKLFeed* origin = message.origin().get();
  if (origin && hasText(origin->content())) {
    feedContent_->setAttributedText(subheadAttributeString(*origin->content()));
  }
  time_->setText(qklTimeAgo(Clock::TimePoint(std::chrono::seconds(message.createTime()))));
  if (hasPhotos(origin)) {
    const std::string& first = origin->photoList()->front();
    // A refused address still keeps the picture's space, filled by its grey background: the row
    // height was chosen from hasPhotos() alone, not from the address.
    if (rows && feedPhotoUrlAllowed(first, rows->trustedPhotoHosts, {}, false)) {
      qkl_setImageWithURL(*picImage_, thumbnailUrlWithOriginUrl(*picImage_, first).value_or(first));
    }
    picImageWidth_ = kPictureSide;
    // A post of photos alone gets this word in place of its text.
    if (!hasText(origin->content())) feedContent_->setText(std::string("图片："));
  } else {
    picImageWidth_ = 0;
  }
  // Gives the row one spoken line, such as "A 回复 B" followed by the message line; a missing author
  // name adds nothing.
  std::string name = author ? author->nickName().value_or("") : std::string();
  if (named) name += " " + repliedNameLabel_->text().toStdString() + " " + replied->nickName().value_or("");
  setAccessibleName(QString::fromStdString(name + " " + MyMessageViewModel::messageLine(message)));
  // Visibility and picture width feed the layout, and the quote box is painted by the cell itself,
  // so both a new layout and a repaint are asked for.
  setNeedsLayout();
  update();
}

// Static, so a height can be had before a cell exists. A post with photos gets a fixed 141
// whatever its text. With neither photos nor text the row is 75, where the box would run from 62
// to 75 - 13 = 62 and so is not painted.
double MessageTableViewCell::cellHeightWithMiniFeed(const QKLMiniFeed& message, double width, const TextMeasurer& measurer) {
  const QKLFeed* origin = message.origin().get();
  if (hasPhotos(origin)) return 141;
  if (!origin || !hasText(origin->content())) return 75;
  // The same width that layoutSubviews() gives the quoted text: at 320 it is 320 - 20 - 24 = 276,
  // from 22 to 298.
  const double text = sizeThatFitsAttributedString(measurer, subheadAttributeString(*origin->content()),
                                                   {std::max(0.0, width - 20 - 2 * kQuoteInset), 0}, 0)
                          .height;
  // The text starts at 72 and has a gap of 10 under it. A text 34 high gives a row of 129;
  // layoutSubviews() then finds the box bottom at 116 and a label height of 116 - 10 - 72 = 34.
  return text + 72 + 10 + kBottomMargin;
}

void MessageTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->width();
  avatar_->setGeometry(10, 10, 40, 40);
  time_->setGeometry(QRectF(width - 90, 10, 80, 20).toRect());
  // The left 60 hold the avatar and the right 100 the time. At width 320 the names share 160, from
  // 60 to 220, and the time starts at 230.
  const double nameWidth = std::max(0.0, width - 60 - 100);
  double x = 60;
  // The name takes just the width of its text, so that the word and the second name follow right
  // behind it.
  const double titleWidth = std::min(nameWidth, titleName_->sizeThatFits(QSizeF(nameWidth, 20)).width());
  titleName_->setGeometry(QRectF(x, 10, titleWidth, 20).toRect());
  x += titleWidth + 4;
  if (!repliedNameLabel_->isHidden()) {
    const double word = repliedNameLabel_->sizeThatFits(QSizeF(60, 20)).width();
    repliedNameLabel_->setGeometry(QRectF(x, 10, word, 20).toRect());
    x += word + 4;
    // The second name gets what is left: at width 320, with a first name 60 wide and a word 28
    // wide, x is 156 and 60 + 160 - 156 = 64 remain.
    repliedName_->setGeometry(QRectF(x, 10, std::max(0.0, 60 + nameWidth - x), 20).toRect());
  }
  content_->setGeometry(QRectF(60, 32, width - 70, 20).toRect());
  // The quoted post: a grey box under the message, its first photo at the left.
  const double boxBottom = height() - kBottomMargin;
  picImage_->setVisible(picImageWidth_ > 0);
  picImage_->setGeometry(QRectF(10, kQuoteTop, picImageWidth_, picImageWidth_).toRect());
  const double textLeft = picImageWidth_ > 0 ? 10 + picImageWidth_ + 8 : 10 + kQuoteInset;
  const double textTop = picImageWidth_ > 0 ? kQuoteTop + 4 : kQuoteTop + 10;
  // Alone, the text keeps 10 free above and below inside the box. Beside a picture it starts 4
  // below the box top, and the added 10 cancels the lower gap, so it may run down to the box
  // bottom.
  feedContent_->setGeometry(
      QRectF(textLeft, textTop, std::max(0.0, width - 10 - kQuoteInset - textLeft), std::max(0.0, boxBottom - 10 - textTop + (picImageWidth_ > 0 ? 10 : 0)))
          .toRect());
}

void MessageTableViewCell::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the box lies over its background; Qt draws the child views
  // later, on top of the box.
  TableViewCell::paintEvent(event);
  const double boxBottom = height() - kBottomMargin;
  if (boxBottom <= kQuoteTop) return;
  QPainter painter(this);
  painter.fillRect(QRectF(10, kQuoteTop, width() - 20, boxBottom - kQuoteTop).toRect(), QColor(0xf3, 0xf3, 0xf5));
}

MyMessageViewController::MyMessageViewController(CircleScreenServices services) : services_(std::move(services)) {
  // Reads services_ and not the parameter, which has been moved from by now.
  viewModel_ = MyMessageViewModel::create(services_.models);
  setTitle("我的消息");
  setHidesBottomBarWhenPushed(true);
}

MyMessageViewController::~MyMessageViewController() {
  // The table can still be alive elsewhere and must not go on calling this object.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void MyMessageViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(Qt::white);
  // cellForRow() casts what this name yields to MessageTableViewCell without a check, so name and
  // factory must stay paired.
  table_->registerCell("MessageTableViewCell", [] { return new MessageTableViewCell(); });
  table_->setAccessibleName(QStringLiteral("我的消息"));
  setView(table_);
}

void MyMessageViewController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  navigationItem()->setRightBarButtonItems({BarButtonItem::withTitle("清空", [this] { clearAll(); })});
  // The first value of the signal is skipped and starts no fetch. Turning load-more off makes a
  // pull start again from the first page.
  subscriptions_ += triggerPullToRefreshSignal(table_).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    viewModel_->setLoadMore(false);
    fetch();
  });
  // Leaves the load-more flag alone: a finished fetch has set it, so this one asks for what
  // follows.
  subscriptions_ += triggerInfiniteScrollingSignal(table_).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { fetch(); });
  // Off until reload() learns from hasMore() that there is more to load.
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  // viewDidAppear() sets the model active, which leads here. update_ lets the first refresh happen
  // once, by activation or by a push, whichever comes first, while the count is cleared on each
  // activation.
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this](const bool&) {
    if (!update_) {
      update_ = true;
      refresh();
    }
    clearCount();
  });
  showLoading(table_, QStringLiteral("加载中..."));
  // Comes last because a push may call refresh(), which needs the table and the pull handler
  // subscribed above.
  handleRemotePush();
}

void MyMessageViewController::viewDidAppear(bool) { viewModel_->setActive(true); }

void MyMessageViewController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void MyMessageViewController::clearCount() {
  // The service is optional; without it this does nothing.
  if (services_.models.clearCount) services_.models.clearCount("feed.newMyFeed");
}

void MyMessageViewController::handleRemotePush() {
  if (!services_.models.myFeedCounts) return;
  // The channel replays its last push to a new listener, at once: a push from before the screen
  // opened is not taken for a new one.
  auto replaying = std::make_shared<bool>(true);
  // The flag is shared because the handler outlives this function. Values delivered while
  // subscribeNext() is still running find it true and are dropped; after that it turns false and
  // later ones pass.
  subscriptions_ += services_.models.myFeedCounts().subscribeNext([this, replaying](const CircleServices::Counts& counts) {
    if (*replaying || !counts) return;
    autoRefreshWithArray(counts);
  });
  *replaying = false;
}

void MyMessageViewController::autoRefreshWithArray(const CircleServices::Counts& counts) {
  // The first record alone decides; an absent or empty list, or a null first record, is ignored.
  if (!counts || counts->empty() || !counts->front()) return;
  const VQCount& record = *counts->front();
  bool announced = false;
  if (record.type() == 1) {
    announced = record.value().has_value();
  } else if (record.type() == 2 && record.value()) {
    int64_t value = 0;
    const std::string& text = *record.value();
    // Type 2 carries a number as text: "3" announces messages, while "0", "-1", text that starts
    // with no number and a number too large for 64 bits do not.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    announced = error == std::errc() && value > 0;
  }
  if (!announced) return;
  // After the first refresh a push clears the count and leaves the list as it is.
  if (!update_) {
    update_ = true;
    refresh();
  }
  clearCount();
}

void MyMessageViewController::refresh() {
  if (!table_) return;
  // As if the user had pulled: the pull's own handler asks for the first page.
  if (auto* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) {
    pull->trigger();
  } else {
    // With no pull control to trigger, this does by hand what its handler does.
    viewModel_->setLoadMore(false);
    fetch();
  }
}

void MyMessageViewController::fetch() {
  // The value sent is not used; completion is the sign to read the view model's list. The answer
  // may come when the view is gone, hence the checks of table_.
  subscriptions_ += viewModel_->fetchMessages().subscribe(
      [](const bool&) {},
      [this](const Error& error) {
        if (!table_) return;
        // The load-more control stops and goes (hasMore is NO now): a pull tries again.
        if (auto* refresh = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
        if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
          more->stopAnimating();
          more->setEnabled(false);
        }
        showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [this] {
        clearCount();
        // From here on a fetch continues the list, until a pull sets this back to false. A failed
        // fetch leaves the flag as it was.
        viewModel_->setLoadMore(true);
        reload();
      });
}

void MyMessageViewController::reload() {
  if (!table_) return;
  if (auto* refresh = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
    more->stopAnimating();
    // An unknown hasMore() counts as no.
    more->setEnabled(viewModel_->hasMore().value_or(false));
  }
  table_->reloadData();
  showEmptyMessage();
}

void MyMessageViewController::showEmptyMessage() {
  if (!table_) return;
  // Runs at the end of reload(), so the tip follows the list: shown when it is empty, taken down
  // when it has messages.
  if (viewModel_->messageList().empty()) {
    showTip(table_, QStringLiteral("还没有消息哦"), std::string("null_message"));
  } else {
    dismissTip(table_);
  }
}

void MyMessageViewController::clearAll() {
  // With nothing to clear no request is made; reload() still settles the scroll controls and the
  // empty tip.
  if (viewModel_->messageList().empty()) {
    reload();
    return;
  }
  StatusOverlay::showBusy(QStringLiteral("清空消息中..."));
  // On failure the error is shown and the table is left as it is; on success the overlay goes and
  // the list is read again.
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
  // A row outside the list gets the cell as dequeued, without data.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < list.size()) {
    cell->setCellData(*list[static_cast<size_t>(indexPath.row)], services_.rows.get());
  }
  return cell;
}

void MyMessageViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  const auto& list = viewModel_->messageList();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= list.size()) return;
  // The post the message is about (the message's own id is not a post's).
  const auto& origin = list[static_cast<size_t>(indexPath.row)]->origin();
  // A message that names no post opens nothing.
  if (!origin) return;
  auto detail = std::make_shared<QKLFeedDetailController>(services_, origin->feedId());
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(detail, true);
}

double MyMessageViewController::heightForRow(TableView& table, const IndexPath& indexPath) {
  const auto& list = viewModel_->messageList();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= list.size()) return 0;
  // The measurer of the row services is preferred; either it or the services themselves may be
  // absent.
  const TextMeasurer& measurer =
      services_.rows && services_.rows->measurer ? *services_.rows->measurer : defaultMeasurer();
  return MessageTableViewCell::cellHeightWithMiniFeed(*list[static_cast<size_t>(indexPath.row)], table.width(), measurer);
}

}  // namespace qkl
