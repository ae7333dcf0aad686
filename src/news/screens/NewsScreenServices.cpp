/*
 * Passes the topic view model its share of the services and makes screens by class name.
 */
#include "news/screens/NewsScreenServices.h"

#include "ui/ScreenRegistry.h"

namespace qkl {

QKLTopicCollectionViewModel::Services NewsScreenServices::topicServices() const {
  QKLTopicCollectionViewModel::Services services;
  services.sender = model.sender;
  services.storage = model.storage;
  services.openURL = model.openURL;
  services.statistic = model.statistic;
  return services;
}

// An unregistered class name falls back to the empty plugin screen; the result is null when that
// is not registered either, or when there is no registry.
std::shared_ptr<ViewController> NewsScreenServices::instantiate(const std::string& className) const {
  if (!screens) return nullptr;
  if (screens->contains(className)) return screens->instantiate(className);
  return screens->contains("QKLEmptyPluginController") ? screens->instantiate("QKLEmptyPluginController") : nullptr;
}

}  // namespace qkl
