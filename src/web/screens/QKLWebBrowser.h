#ifndef QKL_WEB_SCREENS_QKLWEBBROWSER_H_
#define QKL_WEB_SCREENS_QKLWEBBROWSER_H_

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QProgressBar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/NewsCommentHost.h"
#include "common/screens/CropViewControllerDelegate.h"
#include "foundation/Disposable.h"
#include "ui/ViewController.h"
#include "web/QKLJSBridgeHandlers.h"

class QWidget;

namespace qkl {

class PhotoPicker;
class QKLJSBridge;
class QKLWebEmptyDataView;
struct BarButtonItem;

// The screen that shows web pages inside the client: the page's own history behind a back
// button, a close button once there is history, a swipe back over a snapshot of the page before,
// an error view with refresh when the first page fails for want of a network, a progress line,
// page statistics, and the page's bridge to the client.
// Main thread only.
class QKLWebBrowser : public ViewController,
                      public QKLJSBridgeHost,
                      public CropViewControllerDelegate,
                      public NewsCommentPage {
 public:
  // Snapshot of the page that a link or form left.
  struct SnapShot {
    QUrl request;
    QPixmap snapShotView;
  };

  explicit QKLWebBrowser(std::string url = {});
  ~QKLWebBrowser() override;

  // The first page; replace before the view loads.
  const QUrl& url() const { return url_; }
  void setUrl(const std::string& url);
  // 0 none, 1 score report page ("20801_01"), 2 about page ("40500_01").
  int webType() const { return webType_; }
  void setWebType(int type) { webType_ = type; }
  void setBgColor(const QColor& color);
  // Hides the bottom navigation buttons. Default: true.
  bool navigationButtonsHidden() const { return navigationButtonsHidden_; }
  void setNavigationButtonsHidden(bool hidden) override;
  // Runs after the back button dismissed a presented browser.
  void setDismissCompletion(std::function<void()> completion) { dismissCompletion_ = std::move(completion); }
  // Where chosen images are stored for pages. Default: the temporary directory.
  void setImageDirectory(QString directory) { imageDirectory_ = std::move(directory); }
  // The picker behind "从手机相册选择"; none offers only "取消".
  void setPhotoPicker(std::shared_ptr<PhotoPicker> picker) { picker_ = std::move(picker); }

  QWebEngineView* webView() const { return webView_; }
  QKLJSBridge* bridge() const { return bridge_; }
  const std::shared_ptr<BarButtonItem>& closeButtonItem() const { return closeButtonItem_; }
  const std::shared_ptr<BarButtonItem>& backButtonItem() const { return backButtonItem_; }
  const std::vector<SnapShot>& snapShotsArray() const { return snapShotsArray_; }
  bool isSwipingBack() const { return isSwipingBack_; }
  std::vector<QKLWebEmptyDataView*> errorViews() const;
  QWidget* toolbar() const { return toolbar_; }
  QProgressBar* progressBar() const { return progress_; }

  void close();
  // The back button's action: back in the page, else leave the screen.
  void goBack();
  bool isRootViewController() const;
  void updateNavigationLeftBarButtonItems();

  // The swipe-back steps, as the drag on the page drives them.
  void pushCurrentSnapshotViewWithRequest(const QUrl& request);
  void startPopSnapshotView();
  void popSnapShotViewWithPanGestureDistance(double distance);
  void endPopSnapShotView();

  // Image selection: the page's answer waits while the user picks a photo from the source sheet
  // and crops it; every cancel on the way answers failure.
  void showSelectLocalActionSheet();
  void cancelSelectLocalPhoto();
  // Presents the crop screen for a picked photo; a photo that cannot be read, or a screen that
  // cannot be presented, answers failure.
  void presentCropScreen(const QImage& photo);
  // Scales, encodes and files the chosen image, then answers the pending selection with its
  // app-scheme address; an image that cannot be stored answers failure.
  void answerSelectedImage(const QImage& image);
  // The JPEG of `image` as stored for pages: within 1024 x 1024, quality 0.6, 0.4 then 0.2
  // until it fits 512000 bytes.
  static QByteArray encodeSelectedImage(const QImage& image);

  // CropViewControllerDelegate.
  void cropViewControllerDidCropToImage(CropViewController& crop, const Image& image, QRect cropRect,
                                        int angle) override;
  void cropViewControllerDidCancel(CropViewController& crop) override;

  // QKLJSBridgeHost.
  void setNavigationBarTitle(const std::string& title) override;
  void selectLocalImage(Answer answer) override;
  bool showNewsComment() override;
  void callPageHandler(const std::string& name, const nlohmann::json& data) override;
  // NewsCommentPage: the first page, and a call of the page's "reloadComment" handler.
  void setPageAddress(const std::string& url) override { setUrl(url); }
  void loadPageAddress(const std::string& url) override;
  void reloadComment() override { callPageHandler("reloadComment", nullptr); }

  // Load events, as the page reports them.
  bool shouldStartLoad(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
  void didStartLoad();
  void didFinishLoad(bool ok);
  void didFailLoad(int errorCode);

  // The error codes that count as "no network": timed out, not connected, host not found.
  static bool isOfflineError(int errorCode);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  class Page;
  class SwipeFilter;
  bool isPresentedModally() const;
  void initJSBridge();
  void reloadOrStop();
  void layoutPage();

  QUrl url_;
  int webType_ = 0;
  bool navigationButtonsHidden_ = true;
  std::shared_ptr<PhotoPicker> picker_;
  QString imageDirectory_;
  std::function<void()> dismissCompletion_;
  QPointer<QWidget> root_;
  QPointer<QWidget> pageArea_;
  QPointer<QWebEngineView> webView_;
  QPointer<QProgressBar> progress_;
  QPointer<QWidget> toolbar_;
  QKLJSBridge* bridge_ = nullptr;
  std::shared_ptr<BarButtonItem> closeButtonItem_;
  std::shared_ptr<BarButtonItem> backButtonItem_;
  Answer selectLocalPhotoResponseCallBack_;
  std::vector<SnapShot> snapShotsArray_;
  QPointer<QWidget> prevSnapShotView_;
  QPointer<QWidget> swipingBackgroundView_;
  bool isSwipingBack_ = false;
  bool titleFixed_ = false;      // the creator or the page's bridge set the title
  bool lastLoadFailed_ = false;  // an error page's title is not the page's
  double swipeDistance_ = 0;
  Disposable wxPayObservation_;
};

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_QKLWEBBROWSER_H_
