/*
 * Registers the news screens under their class names, each with a copy of the services that points
 * back to the registry.
 */
#include "news/screens/NewsScreens.h"

#include "news/screens/NewsScreenServices.h"
#include "news/screens/QKLCommentController.h"
#include "news/screens/QKLNewsController.h"
#include "news/screens/QKLNewsFeedbackController.h"
#include "news/screens/QKLNewsListContainerController.h"
#include "news/screens/QKLNewsListController.h"
#include "news/screens/QKLTopicTableViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerNewsScreens(ScreenRegistry& registry, const NewsScreenServices& services) {
  NewsScreenServices made = services;
  // Set before the first add, so that the screens can make one another. It is a plain pointer, so
  // the registry must outlive the screens that use it.
  made.screens = &registry;
  registry.add<QKLNewsListContainerController>("QKLNewsListContainerController", made);
  registry.add<QKLNewsListController>("QKLNewsListController", made);
  registry.add<QKLTopicTableViewController>("QKLTopicTableViewController", made);
  registry.add<QKLNewsController>("QKLNewsController", made);
  registry.add<QKLCommentController>("QKLCommentController", made);
  registry.add<QKLNewsFeedbackController>("QKLNewsFeedbackController", made);
}

}  // namespace qkl
