#ifndef QKL_ACCOUNT_QKLVERIFYCODEVIEWMODEL_H_
#define QKL_ACCOUNT_QKLVERIFYCODEVIEWMODEL_H_

#include <cstdint>
#include <string>

#include "account/ViewModelLifetime.h"
#include "protocol/common/ProtocolStruct.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class QKLThriftSession;

// SMS codes to a mobile number through the message server. Keeps the action id of the last code,
// which the server expects back with the code.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLVerifyCodeViewModel : public ViewModel {
 public:
  // REQUIRES: `session` outlives the view model.
  explicit QKLVerifyCodeViewModel(QKLThriftSession& session);

  // 0 until a code was sent.
  int64_t actionID() const { return actionID_; }

  // A code to a new number of the signed-in account: sends the reply's action id and completes.
  qkl::Signal<int64_t> getIdentifyingCode(const std::string& phone);
  // A verification code (type 0) to `phone`, likewise.
  qkl::Signal<int64_t> fetchSMS(const std::string& phone);

 protected:
  // Sends `request`, keeps the reply's action id and sends it.
  qkl::Signal<int64_t> requestCode(std::shared_ptr<qkl::ProtocolStruct> request);

  QKLThriftSession& session_;
  int64_t actionID_ = 0;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_QKLVERIFYCODEVIEWMODEL_H_
