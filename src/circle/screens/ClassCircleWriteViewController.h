#ifndef QKL_CIRCLE_SCREENS_CLASSCIRCLEWRITEVIEWCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_CLASSCIRCLEWRITEVIEWCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "circle/ClassCircleWriteViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "common/RouteValue.h"
#include "common/screens/AddImageView.h"
#include "storage/DraftManager.h"
#include "ui/TextView.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

class TextView;
class View;

// Writing a post: a text of at most 2000 UTF-16 units and up to 9 photos from the picture
// folder, kept as a draft per activity while unsent; "发布" queues it and closes the screen.
// Takes the route value "actID" (the activity; 0 or none: the class circle).
// Main thread only.
class ClassCircleWriteViewController : public ViewController, public RouteTarget, public AddImageViewDelegate {
 public:
  explicit ClassCircleWriteViewController(CircleScreenServices services);
  ~ClassCircleWriteViewController() override;

  void setActID(int64_t actID) { actID_ = actID; }
  int64_t actID() const { return actID_; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  // What the buttons do (tests call them too).
  void publish();
  void addPhotos(const std::vector<std::filesystem::path>& picked);
  // "从相册选取": picks up to the room left (a cancelled pick changes nothing).
  void pickFromAlbum();
  const std::vector<std::filesystem::path>& photos() const { return photos_; }
  TextView* textView() const { return textView_; }

  // AddImageViewDelegate
  void addImageViewSelected() override;
  void addImageViewClicked(int64_t index) override;
  void addImageView(AddImageView& view, int64_t deletedForIndex) override;
  void addImageViewBoundsChanged(AddImageView& view, QRectF bounds) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void refillStrip();
  bool acceptsEdit(int location, int length, const QString& replacement);

  const CircleScreenServices services_;
  ClassCircleWriteViewModel writeViewModel_;
  int64_t actID_ = 0;
  std::vector<std::filesystem::path> photos_;
  std::optional<DraftManager::Draft> draft_;
  bool isAfterSave_ = false;
  QPointer<View> root_;
  QPointer<TextView> textView_;
  QPointer<AddImageView> addView_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_CLASSCIRCLEWRITEVIEWCONTROLLER_H_
