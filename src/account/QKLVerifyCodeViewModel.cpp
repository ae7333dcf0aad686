/*
 * Asks the server for an SMS code and remembers the action id that goes with it. The public calls
 * differ only in the request they build; requestCode() sends either one and stores the id from its
 * reply.
 */
#include "account/QKLVerifyCodeViewModel.h"

#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"

QKLVerifyCodeViewModel::QKLVerifyCodeViewModel(QKLThriftSession& session) : session_(session) {}

qkl::Signal<int64_t> QKLVerifyCodeViewModel::getIdentifyingCode(const std::string& phone) {
  auto request = std::make_shared<QKLSendShortMsgToNewNumberReq>();
  request->setPhoneNumber(phone);
  return requestCode(request);
}

qkl::Signal<int64_t> QKLVerifyCodeViewModel::fetchSMS(const std::string& phone) {
  return requestCode(QKLSendShortMsgReq::initWithPhoneNumber(phone, 0));
}

qkl::Signal<int64_t> QKLVerifyCodeViewModel::requestCode(std::shared_ptr<qkl::ProtocolStruct> request) {
  qkl::Signal<int64_t> sent = session_.sendHttpRequest(std::move(request)).map([this](const std::shared_ptr<qkl::ProtocolStruct>& reply) {
    int64_t actionId = 0;
    // The reply's type tells which request it answers. A null reply, or one of neither type,
    // yields 0, which also replaces an earlier id.
    if (auto toNew = std::dynamic_pointer_cast<QKLSendShortMsgToNewNumberRsp>(reply)) actionId = toNew->actionId();
    if (auto code = std::dynamic_pointer_cast<QKLSendShortMsgRsp>(reply)) actionId = code->actionId();
    actionID_ = actionId;
    return actionId;
  });
  return lifetime_.bind(sent);
}
