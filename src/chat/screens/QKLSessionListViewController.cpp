/*
 * Turns the view model's sessions into table rows, and turns taps, menu choices and requests from
 * other tabs into pushed screens. viewDidLoad creates the view model and subscribes to its rows,
 * to role switches, to login and to banner changes; refresh() then fetches rows and banners
 * together. Methods that read viewModel_ therefore need viewDidLoad to have run. A publish choice
 * leaves a class name in destinationController_, which viewDidAppear opens later and a row tap
 * drops. Callbacks that may outlive the screen hold a weak reference to alive_ and return once it
 * has expired.
 */
#include "chat/screens/QKLSessionListViewController.h"

#include <chrono>
#include <cmath>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>

#include "chat/SessionCountSource.h"
#include "chat/screens/QKLSessionListPublishView.h"
#include "chat/screens/SessionRowSupport.h"
#include "common/RouteValue.h"
#include "common/PathParameters.h"
#include "common/screens/FeatureGuideView.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLSessionListTableViewCell.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VQPluginExtension.h"
#include "ui/BarButtonItem.h"
#include "ui/FirstFrameGate.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

constexpr const char* kPageId = "20000_06";

}  // namespace

QKLSessionListViewController::QKLSessionListViewController(ChatScreenServices services) : services_(std::move(services)) {}

QKLSessionListViewController::~QKLSessionListViewController() {
  *alive_ = false;
  // The menu is shown over a host that belongs to another object, so it does not go away with this
  // screen's table. The pointer is a QPointer and is already null if the host deleted the menu
  // first; deleteLater leaves a menu whose action is still running intact until the event loop
  // turns.
  if (publishView_) publishView_->deleteLater();
}

void QKLSessionListViewController::loadView() {
  // table_ is a QPointer, so it reads null once the view is destroyed; that is why later callbacks
  // test it as well as alive_.
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLSessionListTableViewCell::kIdentifier, [] { return new QKLSessionListTableViewCell; });
  table_->setRowHeight(kRowHeight);
  table_->setAccessibleName(QStringLiteral("消息"));
  setView(table_);
}

namespace {
// A weak reference, so registering a screen does not keep it alive; lock() gives null once the
// screen is gone, which callers treat like no registration.
std::weak_ptr<QKLSessionListViewController>& conversationListCtrl() {
  static std::weak_ptr<QKLSessionListViewController> screen;
  return screen;
}
}  // namespace

void QKLSessionListViewController::setConversationListCtrl(const std::shared_ptr<QKLSessionListViewController>& screen) {
  conversationListCtrl() = screen;
}

bool QKLSessionListViewController::gotoChatViewControllerWithController(ViewController* from, const std::string& title,
                                                                       const std::string& chatter, bool isGroup) {
  auto list = conversationListCtrl().lock();
  // An empty chatter is refused in the same way as a missing messages tab, so the caller gets
  // false and nothing has been switched or popped.
  if (!list || chatter.empty()) return false;
  // A messages tab outside a tab bar takes no chat, and the caller opens none either.
  TabBarController* tabs = list->tabBarController();
  NavigationController* navigation = list->navigationController();
  if (!tabs || !navigation) return true;
  const auto& tabsShown = tabs->viewControllers();
  // The messages tab is found by comparing navigation controllers, not by a fixed index, so the
  // order of the tabs may change. If none matches, the selected tab stays as it is.
  for (size_t i = 0; i < tabsShown.size(); ++i) {
    if (tabsShown[i].get() == navigation) tabs->setSelectedIndex(static_cast<int>(i));
  }
  // The caller's stack goes back to its root: Back from the chat then lands on the messages tab
  // even when the caller was in it, and the caller's tab shows its root when chosen again.
  if (NavigationController* own = from ? from->navigationController() : nullptr; own && own->viewControllers().size() > 1) {
    own->popToRootViewController(false);
  }
  // Pushed once the tab switch and the pop have taken effect.
  std::weak_ptr<QKLSessionListViewController> weak = list;
  MainQueue::current()->postAfter(std::chrono::milliseconds(10), [weak, title, chatter, isGroup] {
    auto live = weak.lock();
    // Everything is looked up again after the delay, because the screen may have been released or
    // taken out of its navigation stack in the meantime. In that case no chat opens, although the
    // caller was already told true.
    NavigationController* target = live ? live->navigationController() : nullptr;
    if (!target) return;
    auto chat = live->services_.instantiate("QKLChatViewController");
    auto* routed = dynamic_cast<RouteTarget*>(chat.get());
    // A screen that takes no route values could not be told whom to chat with, so it is not
    // pushed.
    if (!routed) return;
    routed->setRouteValue("isGroup", RouteValue(isGroup));
    routed->setRouteValue("chatter", RouteValue(chatter));
    chat->setTitle(title);
    chat->setHidesBottomBarWhenPushed(true);
    target->pushViewController(chat, true);
  });
  return true;
}

void QKLSessionListViewController::viewDidLoad() {
  // shared_from_this needs the screen to be owned by a shared_ptr by the time its view loads. A
  // messages tab that loads later replaces this one as the receiver of chats.
  setConversationListCtrl(std::static_pointer_cast<QKLSessionListViewController>(shared_from_this()));
  tabBarItem()->setSelectedImageName("icon_msg_hl");
  viewModel_ = std::make_shared<QKLSessionListViewModel>(services_.model);
  std::weak_ptr<bool> alive = alive_;
  updateTitle();
  resetRightNavBarBtn();
  if (viewModel_->sessionCount() == 0) {
    showTipLoading(table_);
    // Remembers that the tip on the table is the loading one. Without this flag a later empty list
    // could not tell it from the text of a failed fetch, which has to stay.
    loadingTip_ = true;
  }
  if (const auto* channel = services_.model.roleSwitchChannel) {
    channel->leadingTerminal().sendNext(std::nullopt);
    // Empty values are skipped. Both true and false renew the title and the banners, but only true
    // fetches the sessions again; the "+" is then decided when a result arrives, from the role the
    // view model reports at that moment.
    following_ += channel->followingTerminal().signal().subscribeNext([this, alive](const std::optional<bool>& switched) {
      if (alive.expired() || !switched) return;
      if (*switched) {
        fetches_ += viewModel_->fetchSessionList().subscribe(
            [this, alive](const auto&) {
              if (!alive.expired()) resetRightNavBarBtn();
            },
            [this, alive](const Error& error) {
              if (!alive.expired()) showFetchError(error);
            },
            {});
      }
      updateTitle();
      fetchAutoScrollBanner();
    });
  }
  // Set after viewModel_ exists, because numberOfRows and cellForRow read it without a null check.
  table_->setDataSource(this);
  table_->setDelegate(this);
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  // Delivered on a later turn: the loading tip of an empty first start goes with the empty list.
  following_ += viewModel_->sessionListV2().values().subscribeNext([this, alive](const std::shared_ptr<QKLSessionListViewModel::Rows>& rows) {
    if (!rows) return;
    MainQueue::current()->post([this, alive] {
      if (alive.expired() || !table_) return;
      // An empty list takes the loading tip away, but not the text of a failure that came first.
      if (viewModel_->sessionCount() > 0) {
        table_->reloadData();
      } else if (!loadingTip_) {
        return;
      }
      loadingTip_ = false;
      dismissTip(table_);
    });
  });
  // The rows and the banner are asked for once the first frame has shown the tab with its
  // loading tip: the first exchange opens the HTTP library.
  afterFirstFrame([this, alive] {
    // Triggering the pull attachment instead of calling refresh() directly sends the first load
    // through the same handler as a pull by the user.
    if (!alive.expired() && table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->trigger();
  });
  if (const auto& chat = services_.model.chat) {
    following_ += chat->imHasLoginSignal().signal().subscribeNext([this, alive](const std::optional<bool>& login) {
      // The rows themselves may be unchanged here; the reload makes each visible cell ask the view
      // model for its texts, icon and badge again.
      if (!alive.expired() && login && table_) table_->reloadData();
    });
  }
  if (services_.portalBannersChanged) {
    following_ += services_.portalBannersChanged().subscribeNext([this, alive](const bool&) {
      if (!alive.expired()) fetchAutoScrollBanner();
    });
  }
}

QKLSessionListPublishView* QKLSessionListViewController::makePublishView() {
  if (publishView_) return publishView_;
  // Made when "+" is first tapped: a parent's tab has no "+", and a first frame has no menu.
  publishView_ = QKLSessionListPublishView::instantiateWithType(viewModel_->loginRole() == 3 ? 1 : 0);
  std::weak_ptr<bool> alive = alive_;
  // Wraps each action because the menu can outlive this screen: the destructor only schedules its
  // deletion, and a late tap must not reach a destroyed object.
  auto guarded = [alive](auto action) {
    return [alive, action] {
      if (!alive.expired()) action();
    };
  };
  publishView_->publishHomework = guarded([this] {
    menuAction("20100_01", "QKLSendNotificationController", std::nullopt, "HomeworkViewController");
  });
  publishView_->publishNotice = guarded([this] {
    // Role 3 sends notification type 1 and other roles type 2. The role is read when the action is
    // tapped, so a switch after the menu was made still counts.
    menuAction("20100_02", "QKLSendNotificationController", viewModel_->loginRole() == 3 ? 1 : 2, "QKLSchoolNoticeController");
  });
  publishView_->recordPerformance = guarded([this] {
    menuAction("20100_03", "QKLBehaveCategoryViewController", std::nullopt, "QKLBehaveBrowseViewController");
  });
  // With no event and no destination, menuAction reports no statistic and leaves a class name
  // remembered from an earlier publish as it is.
  publishView_->callAction = guarded([this] { menuAction(nullptr, "ContactAndCallViewController", std::nullopt, std::nullopt); });
  return publishView_;
}

void QKLSessionListViewController::refresh() {
  // Keeps one refresh at a time. The flag is cleared in end, so every way a fetch can finish has
  // to reach end, or later pulls would do nothing.
  if (refreshing_) return;
  refreshing_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto end = [this, alive] {
    if (alive.expired()) return;
    refreshing_ = false;
    if (table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  fetchAutoScrollBanner();
  auto first = std::make_shared<bool>(true);
  fetches_ += viewModel_->fetchSessionList().subscribe(
      [end, first](const auto&) {
        // The first value already stops the spinner, and later values of the same fetch skip this.
        // Completion calls end too, so a fetch that finishes without any value also releases
        // refreshing_.
        if (*first) end();
        *first = false;
      },
      [this, alive, end](const Error& error) {
        if (alive.expired()) return;
        showFetchError(error);
        end();
      },
      end);
}

void QKLSessionListViewController::showFetchError(const Error& error) {
  if (!table_) return;
  dismissTip(table_);
  // From here on the table may carry an error text, so an empty list that arrives afterwards must
  // not take it for the loading tip and remove it.
  loadingTip_ = false;
  const QString text = QString::fromStdString(errorMessage(error));
  // With rows on screen the message goes into a passing overlay and the rows stay readable; with
  // none it takes the place of the empty list.
  if (viewModel_->sessionCount() > 0) {
    ProgressOverlay::showTip(text);
  } else {
    showTip(table_, text, std::nullopt);
  }
}

void QKLSessionListViewController::updateTitle() {
  std::shared_ptr<QKLUserInfo> user = services_.model.loginUser ? services_.model.loginUser() : nullptr;
  const std::string school = user ? user->schoolName().value_or("") : "";
  // Before the table is first shown it has no width of its own: a phone's is taken.
  const double width = table_ && table_->isVisible() && table_->width() > 0 ? table_->width() : 375;
  // Measured from the font's advances where the name allows it, without shaping it.
  const double schoolWidth = school.empty() ? 0 : QtTextMeasurer().sizeOfText(school, Font{"", 17, false, false}, 1e6).width;
  // 64 points of the width are kept free beside the title. At a width of 375 a school name must
  // measure less than 311; one of exactly 311, or a missing one, gives way to the app name.
  setTitle(!school.empty() && schoolWidth < width - 64 ? school : services_.appName);
  std::optional<std::string> tab = services_.model.tabBar1 ? services_.model.tabBar1() : std::nullopt;
  if (tab && !tab->empty()) {
    // The tab bar holds the navigation controller, not this screen, so the text has to go on the
    // navigation controller's item when there is one.
    ViewController* tabItemOwner = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
    tabItemOwner->tabBarItem()->setTitle(*tab);
  }
}

void QKLSessionListViewController::resetRightNavBarBtn() {
  const int32_t role = viewModel_->loginRole();
  // A menu that already exists follows a role change; one made later gets its type from
  // makePublishView, which uses the same rule.
  if (publishView_) publishView_->setViewType(role == 3 ? 1 : 0);
  if (role != 1 && role != 3) {
    navigationItem()->setRightBarButtonItems({});
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto add = std::make_shared<BarButtonItem>();
  add->title = "+";
  add->imageName = "nav_add";
  add->action = [this, alive] {
    if (alive.expired()) return;
    // The tab bar controller's view is preferred so that the backdrop covers the tab bar too;
    // without one the table's window is used.
    QWidget* host = tabBarController() ? tabBarController()->view() : (table_ ? table_->window() : nullptr);
    makePublishView()->showWithWillAppearBlock([] {}, [] {}, host);
    if (services_.model.statistic) services_.model.statistic("20000_01", {});
  };
  navigationItem()->setRightBarButtonItem(add);
}

void QKLSessionListViewController::menuAction(const char* event, const std::string& className,
                                              std::optional<int64_t> notificationType, std::optional<std::string> destination) {
  if (event && services_.model.statistic) services_.model.statistic(event, {});
  std::shared_ptr<ViewController> screen = services_.instantiate(className);
  // Returning here leaves destinationController_ untouched, so a publish screen that could not be
  // made does not cause its list to open later.
  if (!screen) return;
  if (notificationType) {
    if (auto* routed = dynamic_cast<RouteTarget*>(screen.get())) routed->setRouteValue("notificationType", RouteValue(*notificationType));
  }
  // Only remembered here. viewDidAppear opens it when the user is back on this screen and the view
  // model says a push is needed.
  if (destination) destinationController_ = destination;
  if (className == "ContactAndCallViewController") screen->setHidesBottomBarWhenPushed(true);
  push(screen);
}

void QKLSessionListViewController::push(std::shared_ptr<ViewController> screen) {
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

// Showing and dismissing the guide both ask this method for the host, so they must get the same
// view, or viewWillDisappear would look for the guide in the wrong place. The tab bar controller's
// view is used only when it is already loaded.
QWidget* QKLSessionListViewController::guideHost() const {
  TabBarController* tabs = tabBarController();
  if (tabs && tabs->isViewLoaded()) return tabs->view();
  return table_ ? table_->window() : nullptr;
}

void QKLSessionListViewController::fetchAutoScrollBanner() {
  if (!services_.makeBanner || !table_) return;
  if (!bannerView_) {
    // Copied out of services_ so that a banner tap does not touch this screen, which may be gone
    // by then.
    auto jumpEvent = services_.jumpEvent;
    banner_ = services_.makeBanner(1, [jumpEvent](const std::string& url) {
      if (jumpEvent) jumpEvent(url, {{"name", "消息banner入口"}});
    });
    bannerView_ = banner_.view;
    // The table keeps the strip, hidden, until it becomes the header: a strip whose fetch brings
    // nothing, or that is still fetching when the list ends, goes with the table.
    if (bannerView_) {
      bannerView_->setParent(table_);
      bannerView_->hide();
    }
  }
  if (!bannerView_ || !banner_.fetch) return;
  std::weak_ptr<bool> alive = alive_;
  banner_.fetch([this, alive] {
    if (alive.expired() || !table_ || !bannerView_) return;
    // A strip that comes back empty before it was ever the header matches neither branch: it stays
    // hidden under the table and the next fetch uses it again.
    if (banner_.count && banner_.count() > 0) {
      if (services_.keepPortalBanners) services_.keepPortalBanners(bannerView_);
      // Before the table is first shown it has no width of its own (a widget's default is 640): a
      // phone's is taken.
      const int width = table_->isVisible() && table_->width() > 0 ? table_->width() : 375;
      // The strip keeps a 1080 to 400 shape, rounded down to whole pixels: a width of 375 gives
      // 138.9, so 138.
      bannerView_->resize(width, static_cast<int>(std::floor(width * 400.0 / 1080.0)));
      bannerView_->show();
      table_->setTableHeaderView(bannerView_);
      showFeatureGuideViewIfNeed();
    } else if (table_->tableHeaderView() == bannerView_.data()) {
      // The table deletes its header when it is replaced: a new strip is made for the next fetch.
      table_->setTableHeaderView(nullptr);
      bannerView_ = nullptr;
      banner_ = BannerStrip();
    }
  });
}

void QKLSessionListViewController::showFeatureGuideViewIfNeed() {
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->postAfter(std::chrono::milliseconds(300), [this, alive] {
    // The conditions are tested after the delay, not before it, because within those 300 ms the
    // user may have changed role, left the tab or opened another screen.
    if (alive.expired() || !services_.userDefaults || viewModel_->loginRole() != 3) return;
    if (FeatureGuideView::hasShownFeatureGuide(*services_.userDefaults, kGuideKey, kGuideVersion)) return;
    if (!bannerView_ || !banner_.count || banner_.count() < 1 || !isAppeared()) return;
    NavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController().get() != this) return;
    TabBarController* tabs = tabBarController();
    QWidget* host = guideHost();
    if (!host) return;
    std::vector<FeatureGuideItem> items{FeatureGuideItem::withView(bannerView_, 0, EdgeInsets{}, "", "")};
    if (tabs) {
      TabBar* bar = tabs->tabBar();
      const double n = std::max<size_t>(1, tabs->viewControllers().size());
      const double barWidth = bar ? bar->width() : host->width();
      const double barHeight = bar ? bar->height() : 49;
      // A 46 by 46 square around the centre of the last of n equally wide tabs. With 4 tabs on a
      // bar 400 wide the centre is 400 * (1 - 1/8) = 350, so the square starts at 327. The 23 in
      // the item below is half its side; n is at least 1, which keeps the division valid.
      const QRectF square(barWidth * (1 - 1 / (2 * n)) - 23, host->height() - barHeight / 2 - 23, 46, 46);
      items.push_back(FeatureGuideItem::withRect(square, 23, EdgeInsets{}, "txt_feature_set_portal_4.1.png", QStringLiteral("我知道了")));
    }
    FeatureGuideView::showGuideViewWithItems(std::move(items), host, kGuideKey, kGuideVersion, *services_.userDefaults);
  });
}

void QKLSessionListViewController::viewWillAppear(bool) {
  // Titles, details and badges may have changed while another screen was on top, so the visible
  // cells are filled again before the tab shows.
  if (table_) table_->reloadData();
}

void QKLSessionListViewController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  if (services_.pageEvent) services_.pageEvent(kPageId);
  std::weak_ptr<bool> alive = alive_;
  // Put off to a later turn so that a push does not start inside the appearance callback itself.
  MainQueue::current()->post([this, alive] {
    if (alive.expired()) return;
    if (destinationController_ && viewModel_->needPush()) {
      const std::string className = *destinationController_;
      // Both marks are cleared before the push: coming back from the pushed list makes this screen
      // appear again, and a mark still set would open the list a second time. The name is copied
      // first because reset destroys the stored string.
      destinationController_.reset();
      viewModel_->setNeedPush(false);
      std::shared_ptr<ViewController> screen = services_.instantiate(className);
      if (className == "QKLSchoolNoticeController" && screen) screen->setTitle("通知");
      if (screen) push(screen);
    }
    if (services_.takeSplashJumpUrl) {
      std::optional<std::string> url = services_.takeSplashJumpUrl();
      if (url && !url->empty()) {
        // The opened address gets the extra parameter, while the jump event reports the address as
        // it was taken.
        if (services_.model.openURL) services_.model.openURL(URLByAppendingParameterName(*url, "navigationButtonsHidden", "1"));
        if (services_.jumpEvent) services_.jumpEvent(*url, {{"name", "闪屏入口"}});
      }
    }
  });
}

void QKLSessionListViewController::viewWillDisappear(bool) { FeatureGuideView::dismissFeatureGuideViewOnView(guideHost()); }

void QKLSessionListViewController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (services_.cancelPageEvent) services_.cancelPageEvent(kPageId);
}

int QKLSessionListViewController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->sessionCount()); }

TableViewCell* QKLSessionListViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLSessionListTableViewCell*>(table.dequeueReusableCell(QKLSessionListTableViewCell::kIdentifier));
  const int64_t row = indexPath.row;
  // Cells are reused, so a property marks those that already have the filter. A second filter on
  // the same cell would open two menus for one click.
  if (!cell->property("qklRowMenu").toBool()) {
    cell->setProperty("qklRowMenu", true);
    std::weak_ptr<bool> alive = alive_;
    cell->installEventFilter(new RowMenuFilter(cell, [this, alive](QWidget* watched, const QPoint& at) {
      if (alive.expired()) return;
      if (QMenu* menu = showEditMenu(watched->property("qklRow").toInt(), at)) menu->setParent(watched, menu->windowFlags());
    }));
  }
  // The filter reads this when the click comes. It has to be renewed on each reuse, or a cell that
  // moved from row 2 to row 7 would still offer to delete row 2.
  cell->setProperty("qklRow", static_cast<int>(row));
  const std::shared_ptr<SessionCountSource>& counts = services_.model.counts;
  // The badge callback holds the count source weakly, so a cell waiting in the reuse pool does not
  // keep it alive.
  std::weak_ptr<SessionCountSource> weakCounts = counts;
  if (counts) {
    cell->listenBadgeWithKey(viewModel_->msgKeyWithIndexPath(row).value_or(""), counts->remoteNoticePluginFeed(), [weakCounts] {
      auto live = weakCounts.lock();
      return live ? live->totalNoticeCount() : nullptr;
    });
  }
  setIcon(*cell, viewModel_->iconWithIndexPath(row));
  const QKLSessionListViewModel::Text title = viewModel_->titleForIndexPath(row);
  const QString name = plainText(title);
  cell->setTitle(name, redRanges(title));
  cell->updateBadgeWithCount(viewModel_->badgeNumberWithIndexPath(row));
  const QKLSessionListViewModel::Text detail = viewModel_->subTitleForIndexPath(row);
  cell->setDetail(plainText(detail), redRanges(detail));
  if (cell->accessibleName() != name) cell->setAccessibleName(name);
  return cell;
}

void QKLSessionListViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  // Choosing a row gives up the list remembered from a publish; otherwise that list could open by
  // itself on return from the row's screen.
  destinationController_.reset();
  const int64_t row = indexPath.row;
  const QString title = plainText(viewModel_->titleForIndexPath(row));
  std::optional<QKLSessionListViewModel::Destination> destination = viewModel_->desControllerWithIndexPath(row);
  if (destination) {
    // The dot is cleared before the screen is made, so it goes even when no screen can be made for
    // the destination.
    if (viewModel_->needClearDotWhenSelectedWithIndexPath(row) && services_.model.counts) {
      if (auto key = viewModel_->pushKeyWithIndexPath(row)) services_.model.counts->clearPluginKey(*key);
    }
    if (std::shared_ptr<ViewController> screen = makeDestination(services_, *destination)) push(screen);
  }
  // Reported for rows without a destination as well. The title was read at the start, before
  // clearing a dot or pushing could change the rows.
  if (services_.model.statistic) services_.model.statistic("sessionList_item_touched", {{"title", title.toStdString()}});
}

QMenu* QKLSessionListViewController::showEditMenu(int row, const QPoint& globalPosition) {
  std::optional<std::string> chatter = viewModel_->chatterToDeleteWithIndexPath(row);
  if (!chatter) return nullptr;
  std::weak_ptr<bool> alive = alive_;
  // The menu keeps the chatter, not the row, because rows can move while it is open. If a new
  // conversation shifts the chosen one from row 2 to row 3, the lookup finds row 3; if it has
  // gone, nothing is deleted.
  return popUpDeleteMenu(globalPosition, [this, alive, chatter = *chatter] {
    if (alive.expired()) return;
    if (std::optional<int64_t> now = viewModel_->rowOfConversationWithChatter(chatter)) commitDelete(static_cast<int>(*now));
  });
}

void QKLSessionListViewController::commitDelete(int row) {
  if (!viewModel_->canEditingWithIndexPath(row) || !table_) return;
  // The view model goes first because the table takes its row count from it; removing the row from
  // the table beforehand would leave the two disagreeing.
  viewModel_->deleteConversationAtIndexPath(row);
  table_->deleteRows({IndexPath{0, row}}, TableViewRowAnimation::kNone);
}

}  // namespace qkl
