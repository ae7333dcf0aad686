/*
 * Keeps one shared header pointer behind a mutex; the getter returns that pointer, so its holder
 * shares the header object itself with the configuration rather than a copy.
 */
#include "transport/SocketSessionConfiguration.h"

#include "foundation/RunningInstance.h"

SocketSessionConfiguration& SocketSessionConfiguration::sharedConfiguration() {
  return qkl::RunningInstance<SocketSessionConfiguration>::get("SocketSessionConfiguration::sharedConfiguration");
}

std::shared_ptr<QKLHeader> SocketSessionConfiguration::header() const {
  std::lock_guard lock(mutex_);
  return header_;
}

void SocketSessionConfiguration::setHeader(std::shared_ptr<QKLHeader> header) {
  std::lock_guard lock(mutex_);
  header_ = std::move(header);
}
