/*
 * Makes the activity manager at construction, so manager() is set before build, which does
 * nothing.
 */
#include "core/ActivityModule.h"

#include "activity/QKLActivityManager.h"

ActivityModule::ActivityModule() : manager_(std::make_shared<qkl::QKLActivityManager>()) {}

ActivityModule::~ActivityModule() = default;

void ActivityModule::build(ClientCore&) {}
