#ifndef QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_
#define QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_

#include <functional>
#include <string>

#include "foundation/Error.h"

namespace qkl {

class ViewController;
struct AccountServices;

// Whether `error` is the account library's demand for a picture code.
bool asksForPictureCode(const Error& error);

// Presents the picture-code dialog of `services` over `presenter` with the picture and session of
// `error`; the dialog's confirm runs `retry` with the session and the typed code, its return
// dismisses it. Without a dialog, the error's text is shown instead.
void presentPictureCode(ViewController& presenter, const AccountServices& services, const Error& error,
                        std::function<void(const std::string& session, const std::string& code)> retry);

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_
