#ifndef QKL_UI_ALERTCONTROLLER_H_
#define QKL_UI_ALERTCONTROLLER_H_

#include <QColor>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/ViewController.h"

namespace qkl {

class Button;
class TextField;

enum class AlertControllerStyle {
  kAlert,        // a box in the middle, for a message and a choice
  kActionSheet,  // a list of actions from the bottom, the cancel action apart at the end
};
enum class AlertActionStyle { kDefault, kCancel, kDestructive };

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::kDefault;
  std::function<void()> handler;  // runs after the alert is dismissed; may be empty
};

// An alert or action sheet, presented over the current screen (the screen below stays). A tap on
// an action dismisses the alert and then runs the action's handler; a tap beside an action sheet
// (or Escape) counts as its cancel action, when it has one.
// Main thread only. Make with alertController() and present with presentViewController().
class AlertController : public ViewController {
 public:
  static std::shared_ptr<AlertController> alertController(std::string title, std::string message,
                                                          AlertControllerStyle style);

  AlertController(std::string title, std::string message, AlertControllerStyle style);

  // The title colour of the actions of every alert made afterwards (destructive ones stay red);
  // the application sets it once at start. Default: #42739a.
  static QColor& appearanceTintColor();

  const std::string& alertTitle() const { return alertTitle_; }
  const std::string& message() const { return message_; }
  AlertControllerStyle preferredStyle() const { return style_; }

  // Add before presenting. An action sheet keeps only its first cancel action.
  void addAction(AlertAction action);
  const std::vector<AlertAction>& actions() const { return actions_; }
  // Alerts only: a text field under the message, configured by `configure`.
  void addTextField(std::function<void(TextField&)> configure);
  const std::vector<TextField*>& textFields();

  // The button of action `index` once the view is loaded (tests, the tour).
  Button* buttonForAction(size_t index);
  // Dismisses and runs action `index`'s handler, as a tap does.
  void performAction(size_t index);

  void loadView() override;
  // Takes the keyboard: Escape then counts as the cancel action; the first text field gets it.
  void viewDidAppear(bool animated) override;

 private:
  void buildAlert(QWidget* root);
  void buildActionSheet(QWidget* root);
  Button* makeActionButton(size_t index, QWidget* parent);

  std::string alertTitle_;
  std::string message_;
  AlertControllerStyle style_;
  std::vector<AlertAction> actions_;
  std::vector<std::function<void(TextField&)>> fieldConfigs_;
  std::vector<TextField*> fields_;
  std::vector<Button*> buttons_;
  bool acted_ = false;
  QColor tint_ = appearanceTintColor();
};

}  // namespace qkl

#endif  // QKL_UI_ALERTCONTROLLER_H_
