/*
 * Shows an article's comments with two scope buttons above the list, a collect button in the
 * navigation bar and the comment bar below. The article record is shared by this screen, its view
 * model and the child list, so it must be settled before viewDidLoad() builds them. Taps and posts
 * go through the view model, and their replies update the buttons and the list. Callbacks check
 * alive_ before they use the screen, and requests_ holds the subscriptions.
 */
#include "news/screens/QKLCommentController.h"

#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "news/NewsServices.h"
#include "news/screens/QKLNewsCommentController.h"
#include "protocol/news/NewsTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr int kScopeHeight = 40;

Button* makeScopeButton(const char* title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleFont(systemFont(15));
  button->setTitleColor(colorWithRGB(0x666666));
  button->setTitleColor(colorWithRGB(0x337FA6), ControlState::kSelected);
  button->setAccessibleName(QString::fromUtf8(title));
  return button;
}

}  // namespace

QKLCommentController::~QKLCommentController() {
  *alive_ = false;
  // The list is held by shared_ptr and could outlast this screen, so it is taken out of its parent
  // here.
  if (list_) list_->removeFromParentViewController();
}

void QKLCommentController::setRouteValue(const std::string& name, const RouteValue& value) {
  // A record already handed over by setNews() wins over a route's id, and an id of another type is
  // ignored.
  if (name == "newsId" && std::holds_alternative<int64_t>(value) && !news_) {
    news_ = std::make_shared<QKLNews>();
    news_->setNewsId(std::get<int64_t>(value));
  }
}

void QKLCommentController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(Qt::white);
  root_->setLayoutBlock([this](View&) { layout(); });
  scopeBar_ = new View(root_);
  scopeBar_->setBackgroundColor(colorWithRGB(0xF7F7F7));
  scopeNew_ = makeScopeButton("最新评论", scopeBar_);
  scopeHot_ = makeScopeButton("热门评论", scopeBar_);
  setView(root_);
}

void QKLCommentController::viewDidLoad() {
  // Without a record or a route id, an empty record stands in, so the code below can use news_
  // unchecked.
  if (!news_) news_ = std::make_shared<QKLNews>();
  setTitle("全部评论");
  setHidesBottomBarWhenPushed(true);
  viewModel_ = std::make_shared<QKLCommentViewModel>(services_.model, news_);
  std::weak_ptr<bool> alive = alive_;

  list_ = std::make_shared<QKLNewsCommentController>(services_);
  // The list needs its record before view() is called on it below, which may load that view.
  list_->setNews(news_);
  addChildViewController(list_);
  list_->view()->setParent(root_);
  list_->view()->show();

  scopeNew_->setTapAction([this, alive] {
    if (!alive.expired()) scope(scopeNew_);
  });
  scopeHot_->setTapAction([this, alive] {
    if (!alive.expired()) scope(scopeHot_);
  });
  scopeNew_->setSelected(true);

  auto collectItem = BarButtonItem::withCustomView(
      [this, alive](QWidget* parent) -> QAbstractButton* {
        auto* button = new Button(parent);
        button->setTitle("收藏");
        button->setTitle("已收藏", ControlState::kSelected);
        button->setTitleFont(systemFont(15));
        button->setTitleColor(colorWithRGB(0x337FA6));
        button->setTitleColor(colorWithRGB(0xF5A623), ControlState::kSelected);
        button->setAccessibleName(QStringLiteral("收藏"));
        button->resize(56, 30);
        if (!alive.expired()) {
          collectButton_ = button;
          // The button is made by this factory, so it takes its first state from the record at
          // that moment.
          button->setSelected(news_->isCollected());
        }
        return button;
      },
      [this, alive] {
        if (!alive.expired()) toggleCollect();
      });
  navigationItem()->setRightBarButtonItem(collectItem);

  commentBar_ = std::make_unique<NewsCommentBar>(
      root_, services_.model.role() == kNewsVisitorRole,
      [this, alive](const std::string& text, bool share, std::function<void(bool)> done) {
        if (alive.expired()) return;
        NewsServices model = services_.model;
        // The comment arrives in one handler and completion in another, so this shared slot
        // carries it between them.
        auto posted = std::make_shared<std::shared_ptr<QKLNewsCommentDetail>>();
        requests_ += viewModel_->postComment(text, share).subscribe(
            [posted](const std::shared_ptr<QKLNewsCommentDetail>& comment) { *posted = comment; },
            [model, done](const Error& error) {
              model.showStatus(false, errorMessage(error));
              // Tells the bar the post failed, which puts the text back in the field if it is
              // still empty.
              done(false);
            },
            [this, alive, model, done, posted] {
              model.showStatus(true, "发表成功");
              done(true);
              if (alive.expired() || !*posted) return;
              list_->postComment(*posted);
              // Only marks the newest button as selected; going through scope() would also record
              // a click the user never made.
              showScope(false);
            });
      });
  // Earlier layout passes return at once because commentBar_ did not exist yet, so the first real
  // one is run here.
  layout();
}

void QKLCommentController::layout() {
  if (!root_ || !commentBar_) return;
  const QRect room = commentBar_->layout();
  const int width = room.width();
  scopeBar_->setGeometry(0, 0, width, kScopeHeight);
  scopeNew_->setGeometry(0, 0, width / 2, kScopeHeight);
  // The second button takes the remainder, so an odd width leaves no gap: 375 splits into 187 and
  // 188.
  scopeHot_->setGeometry(width / 2, 0, width - width / 2, kScopeHeight);
  if (list_ && list_->isViewLoaded()) {
    list_->view()->setGeometry(0, kScopeHeight, width, std::max(0, room.height() - kScopeHeight));
    // Keeps the list beneath its siblings, so the comment bar and share toggle stay on top of it.
    list_->view()->lower();
  }
}

void QKLCommentController::showScope(bool hot) {
  if (scopeHot_) scopeHot_->setSelected(hot);
  if (scopeNew_) scopeNew_->setSelected(!hot);
}

void QKLCommentController::scope(Button* tapped) {
  if (!tapped || !list_) return;
  // The selection changes first and the branches below read it back. Any button other than
  // scopeHot_ selects the newest comments; the list's type is 1 for hot and 0 for newest.
  showScope(tapped == scopeHot_);
  if (scopeHot_->isSelected()) {
    services_.model.record("news_detail_page_allComment_page_hotBtn_clicked");
    list_->switchCommentType(1);
  } else if (scopeNew_->isSelected()) {
    services_.model.record("news_detail_page_allComment_page_newBtn_clicked");
    list_->switchCommentType(0);
  }
}

void QKLCommentController::toggleCollect() {
  if (!news_ || !viewModel_) return;
  const bool flag = !news_->isCollected();
  if (collectButton_) {
    collectButton_->setSelected(flag);
    // Disabled until the reply, so a second tap cannot start an opposite request. This happens
    // before subscribing, so a reply that comes at once still leaves the button enabled.
    collectButton_->setEnabled(false);
  }
  std::weak_ptr<bool> alive = alive_;
  auto settle = [this, alive] {
    if (alive.expired() || !collectButton_) return;
    collectButton_->setEnabled(true);
    // Reads the record, not the requested flag. If collecting an uncollected article fails, the
    // view model has set the record back to false, and the button drops its selection again.
    collectButton_->setSelected(news_->isCollected());
  };
  requests_ += viewModel_->collect(flag).subscribe([](const bool&) {}, [settle](const Error&) { settle(); }, settle);
}

void QKLCommentController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  if (commentBar_) commentBar_->startKeyboardTracking();
  if (services_.pageEvent) services_.pageEvent("news_detail_page_allComment_page");
}

void QKLCommentController::viewWillDisappear(bool) {
  if (commentBar_) {
    // The keyboard is given up while the bar is still listening, so a hide announced during this
    // call still moves it back down.
    commentBar_->resign();
    commentBar_->stopKeyboardTracking();
  }
}

void QKLCommentController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  // Uses the same id as the event scheduled in viewDidAppear(), so the two must change together.
  if (services_.cancelPageEvent) services_.cancelPageEvent("news_detail_page_allComment_page");
}

}  // namespace qkl
