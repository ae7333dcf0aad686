#ifndef QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_

#include <map>
#include <memory>

#include "circle/ClassCircleViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/FeedTableController.h"
#include "foundation/Disposable.h"

namespace qkl {

class NewMessageLayoutManager;

// The class-circle tab: the circle's posts with pull-to-refresh and load-more, the unread row
// leading to the user's feed messages, replies to comments through the shared comment bar, and
// the "发布" button that opens the writer.
// Main thread only.
class ClassCircleViewController : public FeedTableController {
 public:
  explicit ClassCircleViewController(CircleScreenServices services);
  ~ClassCircleViewController() override;

  const std::shared_ptr<ClassCircleViewModel>& viewModel() const { return viewModel_; }
  FeedActionViewModel* feedActionViewModel() override { return viewModel_.get(); }

  // Opens the writer for the class circle.
  void openWriter();
  // Starts a fresh load as a pull does.
  void refresh();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void fetch();
  void fetchEnded();
  void rebuild(const std::shared_ptr<QKLFeed>& changed);
  void showEmptyOrRows(bool withImage);
  void push(std::shared_ptr<ViewController> screen);

  const CircleScreenServices services_;
  std::shared_ptr<ClassCircleViewModel> viewModel_;
  // The rows of each post, kept while the post is listed so that only changed posts are
  // measured again.
  std::map<const QKLFeed*, std::shared_ptr<FeedLayoutManager>> feedLayouts_;
  std::shared_ptr<NewMessageLayoutManager> unreadLayout_;
  bool update_ = false;
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_
