#ifndef QKL_COMMON_SCREENS_QKLTOUCHEDIMAGEVIEW_H_
#define QKL_COMMON_SCREENS_QKLTOUCHEDIMAGEVIEW_H_

#include <memory>
#include <string>
#include <vector>

#include "ui/ImageView.h"

namespace qkl {

class PhotoBrowser;

// An image view of a group of photos (the pictures of a feed row, a chat bubble, a reviewed
// paper): a tap opens the photo browser over the group's photo URLs at the photo this view
// shows, each photo opening from the view of its row that shows it. Subclasses may replace what
// a tap does (showPhotoBrowser) and declare Q_OBJECT, so that the group is found by class.
// Main thread only.
class QKLTouchedImageView : public ImageView {
  Q_OBJECT

 public:
  explicit QKLTouchedImageView(QWidget* parent = nullptr);

  // Every photo of the group this view belongs to.
  const std::vector<std::string>& photoUrls() const { return photoUrls_; }
  void setPhotoUrls(std::vector<std::string> urls) { photoUrls_ = std::move(urls); }

  // Opens the browser over photoUrls(); nothing when there are none. The base class presents it
  // over the screen the user looks at.
  virtual void showPhotoBrowser();
  // The browser showPhotoBrowser() opened last while it is on screen, else nullptr.
  std::shared_ptr<PhotoBrowser> lastBrowser() const { return lastBrowser_.lock(); }

  // The views that show the group's photos, which the browser opens from. Here: the views of
  // this view's class (or a subclass) inside the table cell that holds this one, in depth-first
  // order, this one included; empty outside a cell. A group spread over several rows finds them
  // in each.
  virtual std::vector<QKLTouchedImageView*> findSectionImageViews() const;

  // True when a view that loaded `loaded` shows the photo `url`: one address starts with the
  // other (a thumbnail address is the photo's address with a size suffix). Empty never matches.
  static bool showsPhoto(const std::string& loaded, const std::string& url);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void touchedEvent();

  std::vector<std::string> photoUrls_;
  std::weak_ptr<PhotoBrowser> lastBrowser_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTOUCHEDIMAGEVIEW_H_
