#ifndef QKL_NEWS_SCREENS_QKLNEWSFEEDBACKCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLNEWSFEEDBACKCONTROLLER_H_

#include <memory>
#include <string>

#include <QPointer>

#include "common/screens/GrowingTextView.h"
#include "foundation/Disposable.h"
#include "news/QKLNewsViewModel.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/View.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace qkl {

struct BarButtonItem;

// Asking the news editors: a text field, what becomes of the question, and a send button that
// is on while the field holds any text. A question that fails to go stays for another try; one
// that went closes the screen half a second later, touches held off meanwhile.
// Main thread only.
class QKLNewsFeedbackController : public ViewController, private GrowingTextViewDelegate {
 public:
  static constexpr const char* kPlaceholder = "对于辅导孩子健康成长，您的观点、疑惑是什么？";

  explicit QKLNewsFeedbackController(NewsScreenServices services) : services_(std::move(services)) {}
  ~QKLNewsFeedbackController() override;

  // The explanatory text with the application's name.
  static std::string tipsText(const std::string& appName);
  void send();

  GrowingTextView* textView() const { return textView_; }
  Label* tips() const { return tips_; }
  const std::shared_ptr<BarButtonItem>& sendItem() const { return sendItem_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;
  void setSendEnabled(bool enabled);
  void layout();

  NewsScreenServices services_;
  std::shared_ptr<QKLNewsFeedbackViewModel> viewModel_;
  std::shared_ptr<BarButtonItem> sendItem_;
  QPointer<View> root_;
  QPointer<GrowingTextView> textView_;
  QPointer<Label> tips_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSFEEDBACKCONTROLLER_H_
