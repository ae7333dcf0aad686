/*
 * Builds a modal alert or action sheet from texts, actions and text field setups collected
 * beforehand. loadView() makes the dimmed backdrop and its widgets, and a layout block set on the
 * backdrop places them. Button taps, taps outside the panel and Escape all lead to
 * performAction(), which lets one action through and runs its handler after the dismissal.
 * buttons_ runs parallel to actions_, so an index means the same action in both, and actions must
 * be added before the view is loaded.
 */
#include "ui/AlertController.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr int kAlertWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kSheetButtonHeight = 57;
// Also the mark by which the layout blocks find their old separators: no other View placed
// directly in the panel or group may have this background colour.
const QColor kHairline(0xdd, 0xdd, 0xdd);

// The dimmed backdrop: reports taps beside the panel and Escape.
class Backdrop : public View {
 public:
  std::function<void()> onOutsideTap;
  QWidget* panel = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The panel is a direct child, so its geometry is in the same coordinates as the event. The
    // test matters because Qt passes a release that a child ignores up to its parent, and a tap on
    // an empty part of the panel must not count as outside.
    if (panel && !panel->geometry().contains(event->position().toPoint()) && onOutsideTap) onOutsideTap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && onOutsideTap) {
      onOutsideTap();
      return;
    }
    View::keyPressEvent(event);
  }
};

Label* makeLabel(QWidget* parent, const std::string& text, const QFont& font, const QColor& color) {
  auto* label = new Label(text, parent);
  label->setTextFont(font);
  label->setTextColor(color);
  label->setTextAlignment(Qt::AlignHCenter);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::kWordWrap);
  return label;
}

View* hairline(QWidget* parent) {
  auto* line = new View(parent);
  line->setBackgroundColor(kHairline);
  return line;
}

}  // namespace

std::shared_ptr<AlertController> AlertController::alertController(std::string title, std::string message,
                                                                  AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
  setModalPresentationStyle(ModalPresentationStyle::kOverFullScreen);
}

QColor& AlertController::appearanceTintColor() {
  static QColor tint(0x42, 0x73, 0x9a);
  return tint;
}

void AlertController::addAction(AlertAction action) {
  // The sheet layout has room for one cancel group, so the first cancel action stays and later
  // ones are dropped. An alert takes them all.
  if (style_ == AlertControllerStyle::kActionSheet && action.style == AlertActionStyle::kCancel) {
    for (const auto& existing : actions_) {
      if (existing.style == AlertActionStyle::kCancel) return;
    }
  }
  actions_.push_back(std::move(action));
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
  if (style_ != AlertControllerStyle::kAlert) return;
  fieldConfigs_.push_back(std::move(configure));
}

const std::vector<TextField*>& AlertController::textFields() {
  // fields_ is filled while the view is built, so the view has to exist before the list is read.
  view();
  return fields_;
}

Button* AlertController::buttonForAction(size_t index) {
  view();
  return index < buttons_.size() ? buttons_[index] : nullptr;
}

void AlertController::performAction(size_t index) {
  // A second tap during the dismissal ends here, so at most one handler runs.
  if (acted_ || index >= actions_.size()) return;
  acted_ = true;
  // The handler may present the next alert: the dismissal is complete before it runs.
  auto handler = actions_[index].handler;
  // Holds the controller until this method returns, even if the dismissal releases its last other
  // owner. It requires a controller owned by a shared_ptr, as alertController() makes it. The
  // callback captures the handler alone and needs nothing of the controller.
  auto keep = shared_from_this();
  dismissViewController(true, [handler] {
    if (handler) handler();
  });
}

Button* AlertController::makeActionButton(size_t index, QWidget* parent) {
  const AlertAction& action = actions_[index];
  auto* button = new Button(parent);
  button->setTitle(action.title);
  const bool sheet = style_ == AlertControllerStyle::kActionSheet;
  QColor color = tint_;
  if (action.style == AlertActionStyle::kDestructive) color = QColor(0xff, 0x3b, 0x30);
  button->setTitleColor(color);
  button->setTitleColor(color, ControlState::kHighlighted);
  QFont font = systemFont(sheet ? 20 : 17);
  font.setBold(action.style == AlertActionStyle::kCancel);
  button->setTitleFont(font);
  // Captures the index and not the reference above, which could dangle once actions_ grows.
  button->setTapAction([this, index] { performAction(index); });
  return button;
}

void AlertController::loadView() {
  auto* root = new Backdrop();
  setAccessibleRole(root, style_ == AlertControllerStyle::kAlert ? QAccessible::AlertMessage : QAccessible::Dialog);
  root->setAccessibleName(QString::fromStdString(alertTitle_.empty() ? message_ : alertTitle_));
  root->setAccessibleDescription(QString::fromStdString(message_));
  root->setBackgroundColor(QColor(0, 0, 0, 102));
  root->setFocusPolicy(Qt::StrongFocus);
  setView(root);
  // Sized before the builders run, because they store each button at its action's index.
  buttons_.assign(actions_.size(), nullptr);
  if (style_ == AlertControllerStyle::kAlert) {
    buildAlert(root);
  } else {
    buildActionSheet(root);
  }
  // Cancels through the first cancel action; without one, a tap outside or Escape does nothing.
  root->onOutsideTap = [this] {
    for (size_t i = 0; i < actions_.size(); ++i) {
      if (actions_[i].style == AlertActionStyle::kCancel) {
        performAction(i);
        return;
      }
    }
  };
}

void AlertController::viewDidAppear(bool) {
  announceAccessibly(view());
  // The first field takes the focus so that typing can start at once; without fields the backdrop
  // takes it, so that Escape reaches its keyPressEvent.
  if (!fields_.empty()) {
    fields_.front()->setFocus();
  } else {
    view()->setFocus();
  }
}

void AlertController::buildAlert(QWidget* root) {
  auto* panel = new View(root);
  panel->setBackgroundColor(QColor(0xf9, 0xf9, 0xf9));
  panel->setCornerRadius(12);
  static_cast<Backdrop*>(root)->panel = panel;
  Label* title = alertTitle_.empty() ? nullptr : makeLabel(panel, alertTitle_, boldSystemFont(17), Qt::black);
  Label* message = message_.empty() ? nullptr : makeLabel(panel, message_, systemFont(13), Qt::black);
  for (auto& configure : fieldConfigs_) {
    auto* field = new TextField(panel);
    field->setStyleSheet("QLineEdit { background: white; border: 0.5px solid #cccccc; padding: 2px 4px; }");
    if (configure) configure(*field);
    fields_.push_back(field);
  }
  for (size_t i = 0; i < actions_.size(); ++i) buttons_[i] = makeActionButton(i, panel);
  // Two actions stand side by side (cancel on the left), more are stacked.
  const bool sideBySide = actions_.size() == 2;

  static_cast<View*>(root)->setLayoutBlock([this, panel, title, message, sideBySide](View& backdrop) {
    const int inner = kAlertWidth - 32;
    // y runs down the panel and ends as its height. With a title 21 high, a message 16 high, no
    // fields and two buttons: 20 + 21 + 4 + 16 + 20 = 81 is the top of the buttons, and 81 + 44 =
    // 125 the height.
    int y = 20;
    if (title) {
      const int h = static_cast<int>(title->sizeThatFits(QSizeF(inner, 0)).height());
      title->setGeometry(16, y, inner, h);
      y += h + 4;
    }
    if (message) {
      const int h = static_cast<int>(message->sizeThatFits(QSizeF(inner, 0)).height());
      message->setGeometry(16, y, inner, h);
      y += h;
    }
    for (auto* field : fields_) {
      y += 10;
      field->setGeometry(16, y, inner, 26);
      y += 26;
    }
    y += 20;
    // Each layout pass makes its separators anew, so those of the last pass go first.
    // deleteLater() removes them once control is back in the event loop, and repeating it on the
    // same line does no harm.
    for (auto* child : panel->findChildren<View*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->backgroundColor() == kHairline) child->deleteLater();
    }
    if (!buttons_.empty()) {
      // Made after the buttons, so it is stacked above them. A child added to a parent already on
      // screen stays hidden until show().
      auto* top = hairline(panel);
      top->setGeometry(0, y, kAlertWidth, 1);
      top->show();
    }
    if (sideBySide) {
      // Places follow the order of adding: the first action gets the left half.
      buttons_[0]->setGeometry(0, y, kAlertWidth / 2, kButtonHeight);
      buttons_[1]->setGeometry(kAlertWidth / 2, y, kAlertWidth / 2, kButtonHeight);
      auto* middle = hairline(panel);
      middle->setGeometry(kAlertWidth / 2, y, 1, kButtonHeight);
      middle->show();
      y += kButtonHeight;
    } else {
      for (size_t i = 0; i < buttons_.size(); ++i) {
        // The first button already has the top line above it.
        if (i > 0) {
          auto* line = hairline(panel);
          line->setGeometry(0, y, kAlertWidth, 1);
          line->show();
        }
        buttons_[i]->setGeometry(0, y, kAlertWidth, kButtonHeight);
        y += kButtonHeight;
      }
    }
    panel->setGeometry((backdrop.width() - kAlertWidth) / 2, (backdrop.height() - y) / 2, kAlertWidth, y);
  });
}

void AlertController::buildActionSheet(QWidget* root) {
  auto* container = new View(root);
  static_cast<Backdrop*>(root)->panel = container;
  auto* group = new View(container);
  group->setBackgroundColor(QColor(0xf9, 0xf9, 0xf9));
  group->setCornerRadius(12);
  const bool hasHeader = !alertTitle_.empty() || !message_.empty();
  Label* header = nullptr;
  if (hasHeader) {
    std::string text = alertTitle_;
    // The line break goes in only between two texts: "A" and "B" give "A\nB", while a message
    // alone stands without an empty first line.
    if (!message_.empty()) text += (text.empty() ? "" : "\n") + message_;
    header = makeLabel(group, text, systemFont(13), QColor(0x8f, 0x8e, 0x94));
  }
  View* cancelGroup = nullptr;
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].style == AlertActionStyle::kCancel) {
      // Made at most once, since addAction() keeps a single cancel action for a sheet.
      cancelGroup = new View(container);
      cancelGroup->setBackgroundColor(Qt::white);
      cancelGroup->setCornerRadius(12);
      buttons_[i] = makeActionButton(i, cancelGroup);
    } else {
      buttons_[i] = makeActionButton(i, group);
    }
  }
  static_cast<View*>(root)->setLayoutBlock([this, container, group, header, cancelGroup](View& backdrop) {
    const int width = backdrop.width() - 20;
    int y = 0;
    for (auto* child : group->findChildren<View*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->backgroundColor() == kHairline) child->deleteLater();
    }
    if (header) {
      const int h = static_cast<int>(header->sizeThatFits(QSizeF(width - 32, 0)).height()) + 28;
      header->setGeometry(16, 0, width - 32, h);
      y = h;
    }
    // Without a header the first button touches the group's top edge and needs no line above it.
    bool first = header == nullptr;
    for (size_t i = 0; i < actions_.size(); ++i) {
      if (actions_[i].style == AlertActionStyle::kCancel) continue;
      if (!first) {
        auto* line = hairline(group);
        line->setGeometry(0, y, width, 1);
        line->show();
      }
      first = false;
      buttons_[i]->setGeometry(0, y, width, kSheetButtonHeight);
      y += kSheetButtonHeight;
    }
    group->setGeometry(0, 0, width, y);
    // Two plain actions and a cancel without a header give 2 * 57 = 114, the cancel group at 114 +
    // 8 = 122 and a total of 179. In a backdrop 667 high the container then starts at 667 - 179 -
    // 10 = 478.
    int total = y;
    if (cancelGroup) {
      total += 8;
      cancelGroup->setGeometry(0, total, width, kSheetButtonHeight);
      for (size_t i = 0; i < actions_.size(); ++i) {
        // Placed at 0, 0 because this button's parent is the cancel group, not the container.
        if (actions_[i].style == AlertActionStyle::kCancel) buttons_[i]->setGeometry(0, 0, width, kSheetButtonHeight);
      }
      total += kSheetButtonHeight;
    }
    container->setGeometry(10, backdrop.height() - total - 10, width, total);
  });
}

}  // namespace qkl
