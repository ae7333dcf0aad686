/*
 * Turns a left click released inside the image into a photo browser over the group's addresses.
 * The press is accepted so that the release comes back to this view; the release leads to
 * showPhotoBrowser(), which gets the cell's views from findSectionImageViews() and matches them to
 * addresses with showsPhoto().
 */
#include "common/screens/QKLTouchedImageView.h"

#include <QMouseEvent>

#include "common/screens/PhotoBrowser.h"
#include "common/screens/UIViewFindSubView.h"
#include "ui/TableViewCell.h"

namespace qkl {

QKLTouchedImageView::QKLTouchedImageView(QWidget* parent) : ImageView(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

bool QKLTouchedImageView::showsPhoto(const std::string& loaded, const std::string& url) {
  // Every string starts with an empty one, so without this check a view that has loaded nothing
  // would match each photo.
  if (loaded.empty() || url.empty()) return false;
  return loaded.starts_with(url) || url.starts_with(loaded);
}

std::vector<QKLTouchedImageView*> QKLTouchedImageView::findSectionImageViews() const {
  std::vector<QKLTouchedImageView*> views;
  QWidget* cell = parentWidget();
  while (cell && !qobject_cast<TableViewCell*>(cell)) cell = cell->parentWidget();
  if (!cell) return views;
  // The run-time class, so a subclass with its own Q_OBJECT does not gather plain base views.
  const QMetaObject* kind = metaObject();
  enumeratesubViewsUsingBlock(cell, [&](QWidget* view) {
    if (view->metaObject()->inherits(kind)) views.push_back(static_cast<QKLTouchedImageView*>(view));
  });
  return views;
}

void QKLTouchedImageView::showPhotoBrowser() {
  if (photoUrls_.empty()) return;
  const std::vector<QKLTouchedImageView*> siblings = findSectionImageViews();
  std::vector<PhotoBrowserPhoto> photos;
  int64_t start = 0;
  for (size_t i = 0; i < photoUrls_.size(); ++i) {
    const std::string& url = photoUrls_[i];
    PhotoBrowserPhoto photo{url, nullptr};
    for (QKLTouchedImageView* view : siblings) {
      // The first matching view wins; a photo that no view shows keeps a null source.
      if (showsPhoto(view->imageURL(), url)) {
        photo.sourceView = view;
        break;
      }
    }
    // With duplicate addresses the last match sets the start; with no match it stays at 0.
    if (showsPhoto(imageURL(), url)) start = static_cast<int64_t>(i);
    photos.push_back(std::move(photo));
  }
  auto browser = std::make_shared<PhotoBrowser>(std::move(photos));
  browser->setCurrentPhotoIndex(start);
  browser->show();
  // A weak reference, so this view does not keep a closed browser alive.
  lastBrowser_ = browser;
}

void QKLTouchedImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) return event->accept();
  ImageView::mousePressEvent(event);
}

void QKLTouchedImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return ImageView::mouseReleaseEvent(event);
  // A press that became a drag of the list ends outside the view and is no tap.
  if (rect().contains(event->position().toPoint())) touchedEvent();
}

void QKLTouchedImageView::touchedEvent() { showPhotoBrowser(); }

}  // namespace qkl
