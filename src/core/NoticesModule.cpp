#include "core/NoticesModule.h"

#include "core/ClientCore.h"
#include "notices/QKLSystemNoticeManager.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

NoticesModule::~NoticesModule() {
  if (systemNotices_) QKLSystemNoticeManager::setSharedManager(nullptr);
}

void NoticesModule::build(ClientCore& core) {
  QKLStorageManager* storage = &core.storage();
  QKLThriftSession* session = &core.session();
  QKLUserProfileManager* profile = &core.profile();
  QKLSystemNoticeManager::Environment environment;
  environment.send = [session](std::shared_ptr<qkl::ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  environment.commonStore = [storage] { return storage->commonDB(); };
  environment.signedIn = [profile] { return profile->loginUser() != nullptr; };
  systemNotices_ = QKLSystemNoticeManager::create(std::move(environment));
  QKLSystemNoticeManager::setSharedManager(systemNotices_);
}
