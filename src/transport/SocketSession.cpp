/*
 * Accepts requests and push handlers but drops them without effect.
 */
#include "transport/SocketSession.h"

std::shared_ptr<SocketSessionTask> SocketSession::taskWithRequest(std::shared_ptr<QKLRequest>, Completion) {
  return nullptr;
}

void SocketSession::registerPush(PushHandler) {}
