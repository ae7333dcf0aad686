/*
 * Builds the exchange screen and keeps its button in step with the fetched rate, the points and
 * any exchange under way. loadView makes the widgets and viewDidLoad then makes the view model and
 * connects the callbacks, so the appearance methods and exchangeTapped need viewDidLoad to have
 * run. Appearing activates the view model, which leads to a new rate request, and the outcome of
 * that request enables or disables the button. A completed exchange replaces creditPoint_, the
 * total that both the label and the next check use.
 */
#include "credits/screens/CreditExchangeController.h"

#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Both the normal and the selected colours are set here, so updateExchange only has to flip the
// selected flag. The parent owns the button.
Button* amountButton(const char* title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setAccessibleName(QString::fromUtf8(title));
  button->setTitleFont(systemFont(15));
  button->setTitleColor(colorWithRGB(0x666666));
  button->setTitleColor(Qt::white, ControlState::kSelected);
  button->setBackgroundColor(Qt::white);
  button->setBackgroundColor(colorWithRGB(0x39B54A), ControlState::kSelected);
  button->setBorder(1, colorWithRGB(0x39B54A));
  button->setCornerRadius(4);
  return button;
}

}  // namespace

CreditExchangeController::CreditExchangeController(CreditsScreenServices services) : services_(std::move(services)) {
  setTitle("花朵兑换");
}

// The callbacks hold a weak_ptr to alive_ and test expired(), which turns true once this member is
// destroyed with the controller; they then return before touching any member.
CreditExchangeController::~CreditExchangeController() { *alive_ = false; }

void CreditExchangeController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(colorWithRGB(0xF2F2F2));
  root_ = root;
  auto* caption = new Label("我的花朵", root);
  caption->setObjectName(QStringLiteral("caption"));
  caption->setTextFont(systemFont(14));
  caption->setTextColor(colorWithRGB(0x666666));
  caption->setTextAlignment(Qt::AlignCenter);
  totalPoint_ = new Label(root);
  totalPoint_->setTextFont(boldSystemFont(36));
  totalPoint_->setTextColor(colorWithRGB(0xEAAF20));
  totalPoint_->setTextAlignment(Qt::AlignCenter);
  auto* choose = new Label("选择兑换的流量补贴", root);
  choose->setObjectName(QStringLiteral("choose"));
  choose->setTextFont(systemFont(14));
  choose->setTextColor(colorWithRGB(0x333333));
  exchange50_ = amountButton("50元", root);
  exchange100_ = amountButton("100元", root);
  exchange200_ = amountButton("200元", root);
  exchangeInfo_ = new Label(root);
  exchangeInfo_->setTextFont(systemFont(12));
  exchangeInfo_->setTextColor(colorWithRGB(0x999999));
  exchange_ = new Button(root);
  exchange_->setTitle("立即兑换");
  exchange_->setAccessibleName(QStringLiteral("立即兑换"));
  exchange_->setTitleFont(systemFont(17));
  exchange_->setTitleColor(Qt::white);
  exchange_->setBackgroundColor(colorWithRGB(0x39B54A));
  exchange_->setBackgroundColor(colorWithRGB(0xBBBBBB), ControlState::kDisabled);
  exchange_->setCornerRadius(4);
  // Stays off until a rate request completes and the points have been judged against it.
  exchange_->setEnabled(false);
  root->setLayoutBlock([this, caption, choose](View&) {
    if (!root_) return;
    const int width = root_->width();
    caption->setGeometry(0, 30, width, 20);
    totalPoint_->setGeometry(0, 54, width, 44);
    choose->setGeometry(15, 124, width - 30, 20);
    // Three equal columns between margins of 15 with gaps of 12: a width of 320 gives (320 - 30 -
    // 24) / 3 = 88, at x = 15, 115 and 215. The division drops the remainder, so up to two pixels
    // stay free on the right.
    const int buttonWidth = (width - 30 - 2 * 12) / 3;
    int x = 15;
    for (Button* button : {exchange50_.data(), exchange100_.data(), exchange200_.data()}) {
      button->setGeometry(x, 154, buttonWidth, 40);
      x += buttonWidth + 12;
    }
    exchangeInfo_->setGeometry(15, 202, width - 30, 18);
    exchange_->setGeometry(15, 240, width - 30, 44);
  });
  setView(root);
}

void CreditExchangeController::viewDidLoad() {
  viewModel_ = std::make_shared<CreditExchangeViewModel>(services_.model);
  // The setter does not touch the label, so points handed over after this moment would not show
  // until an exchange completes.
  totalPoint_->setText(QString::number(creditPoint_));
  showLoading(root_, QStringLiteral("加载中..."));
  std::weak_ptr<bool> alive = alive_;
  for (Button* button : {exchange50_.data(), exchange100_.data(), exchange200_.data()}) {
    QPointer<Button> tapped = button;
    button->setTapAction([this, alive, tapped] {
      if (!alive.expired() && tapped) updateExchange(tapped);
    });
  }
  // One amount starts out selected, and a tap moves the mark, so the row does not stand without a
  // choice.
  exchange50_->setSelected(true);
  exchange_->setTapAction([this, alive] {
    if (!alive.expired()) exchangeTapped();
  });
  following_ += viewModel_->didBecomeActiveSignal().subscribeNext([this, alive](const bool&) {
    if (alive.expired()) return;
    // The values are ignored; the button is judged on completion, when the request has ended
    // without an error.
    following_ += viewModel_->fetchExchangeRate().subscribe(
        [](const bool&) {},
        [this, alive](const Error& error) {
          if (alive.expired() || !root_) return;
          // Without a sound rate nothing can be exchanged.
          exchange_->setEnabled(false);
          showTip(root_, QString::fromStdString(errorMessage(error)), std::nullopt);
        },
        [this, alive] {
          if (alive.expired() || !root_) return;
          dismissTip(root_);
          exchangeInfo_->setText(QString());
          // A rate can arrive while an exchange is running. The button must then stay off, and the
          // callbacks of that exchange decide its state when it ends.
          exchange_->setEnabled(!viewModel_->isExchanging() && viewModel_->canExchange(creditPoint_));
        });
  });
}

void CreditExchangeController::viewDidAppear(bool) { viewModel_->setActive(true); }

// Going inactive here is what makes the next appearance a fresh activation, and so a fresh rate
// request.
void CreditExchangeController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void CreditExchangeController::updateExchange(Button* sender) {
  for (Button* button : {exchange50_.data(), exchange100_.data(), exchange200_.data()}) {
    if (button) button->setSelected(button == sender);
  }
}

void CreditExchangeController::exchangeTapped() {
  // The method is public and can be called without the button, so it repeats the conditions the
  // button's state expresses. This also stops a second exchange from starting during the first.
  if (!viewModel_->canExchange(creditPoint_) || viewModel_->isExchanging()) return;
  // Disabled before subscribing: if the request ends at once, its callback sets the final state
  // and this line must not overwrite it.
  exchange_->setEnabled(false);
  std::weak_ptr<bool> alive = alive_;
  following_ += viewModel_->exchangeRMB(CreditExchangeViewModel::kAmount)
                    .subscribe(
                        [](const bool&) {},
                        [this, alive](const Error& error) {
                          if (alive.expired()) return;
                          services_.showStatus(false, errorMessage(error));
                          // The points are unchanged after a failure, so the same exchange can be
                          // tried again if the rate still allows it.
                          exchange_->setEnabled(viewModel_->canExchange(creditPoint_));
                        },
                        [this, alive] {
                          if (alive.expired()) return;
                          services_.showStatus(true, kSuccess);
                          // The total must be replaced before canExchange is asked, so that the
                          // points left over, not the old ones, decide whether another exchange is
                          // possible.
                          creditPoint_ = viewModel_->pointsAfterExchange(creditPoint_);
                          totalPoint_->setText(QString::number(creditPoint_));
                          exchange_->setEnabled(viewModel_->canExchange(creditPoint_));
                        });
}

}  // namespace qkl
