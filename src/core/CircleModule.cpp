/*
 * Makes the feed manager first, since the post service takes it, then publishes it.
 */
#include "core/CircleModule.h"

#include "circle/QKLCirclePostService.h"
#include "circlemodel/QKLFeedManager.h"
#include "core/ClientCore.h"
#include "taskqueue/QKLTaskManager.h"

CircleModule::~CircleModule() {
  if (feeds_) QKLFeedManager::setSharedManager(nullptr);
}

void CircleModule::registerKinds() { QKLCirclePostService::registerTaskKinds(); }

void CircleModule::build(ClientCore& core) {
  QKLStorageManager* storage = &core.storage();
  // Asks the storage for the user database at call time instead of keeping one handle.
  feeds_ = QKLFeedManager::create([storage] { return storage->userDB(); });
  posts_ = QKLCirclePostService::create(core.tasks(), feeds_);
  QKLFeedManager::setSharedManager(feeds_);
}
