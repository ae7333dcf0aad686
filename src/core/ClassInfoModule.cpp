/*
 * Makes the class list manager over the profile, publishes it while the module lives and resets it
 * at sign-out.
 */
#include "core/ClassInfoModule.h"

#include "classinfo/QKLClassInfoManager.h"
#include "core/ClientCore.h"
#include "session/QKLProfileFetches.h"

// Defined here, where QKLClassInfoManager is complete, as the unique_ptr member needs.
ClassInfoModule::ClassInfoModule() = default;

ClassInfoModule::~ClassInfoModule() {
  if (classes_) QKLClassInfoManager::setSharedInstance(nullptr);
}

void ClassInfoModule::build(ClientCore& core) {
  QKLUserProfileManager* profile = &core.profile();
  classes_ = std::make_unique<QKLClassInfoManager>(*profile, [profile] { return QKLProfileFetches::fectchClassList(*profile); });
  QKLClassInfoManager::setSharedInstance(classes_.get());
}

void ClassInfoModule::userDataCleaned() { classes_->resetClassList(); }
