/*
 * Connects the circle's screens to the screen registry and completes the services their feed rows
 * use. Registration stores one factory per class name, and each factory builds a new screen from
 * its own copy of the services.
 */
#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/ClassCircleWriteViewController.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/QKLMyPostsController.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

FeedRowServices rowServicesOf(const CircleScreenServices& services) {
  // Works on a copy, so the row services shared by all rows stay unchanged; only empty entries are
  // filled from the models.
  FeedRowServices rows = services.rows ? *services.rows : FeedRowServices();
  if (!rows.feeds) rows.feeds = services.models.feeds;
  if (!rows.drafts) rows.drafts = services.models.drafts;
  if (!rows.loginUserId) rows.loginUserId = [models = services.models] { return models.loginUserId(); };
  return rows;
}

void registerCircleScreens(ScreenRegistry& registry, const CircleScreenServices& given) {
  CircleScreenServices services = given;
  // The guide is added to a new copy because the shared row services are const. A guide that was
  // already given is kept.
  if (services.userDefaults && services.rows && !services.rows->collectionGuide) {
    auto rows = std::make_shared<FeedRowServices>(*services.rows);
    // The raw pointer lives on in the factories' copies, so the defaults must outlive them and the
    // screens they make.
    UserDefaults* defaults = services.userDefaults;
    rows->collectionGuide = [defaults](ViewController& host) { ClassCircleViewController::showCollectionGuide(host, *defaults); };
    services.rows = rows;
  }
  registry.add("ClassCircleViewController", [services] { return std::make_shared<ClassCircleViewController>(services); });
  registry.add("ClassCircleWriteViewController",
               [services] { return std::make_shared<ClassCircleWriteViewController>(services); });
  registry.add("QKLFeedDetailController", [services] { return std::make_shared<QKLFeedDetailController>(services); });
  registry.add("MyMessageViewController", [services] { return std::make_shared<MyMessageViewController>(services); });
  registry.add("QKLMyPostsController", [services] { return std::make_shared<QKLMyPostsController>(services); });
}

}  // namespace qkl
