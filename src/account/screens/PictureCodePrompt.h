#ifndef QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_
#define QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_

#include <functional>
#include <string>

#include "foundation/Error.h"

namespace qkl {

class ViewController;

// Whether `error` is the account library's demand for a picture code.
bool asksForPictureCode(const Error& error);

// Presents the picture-code dialog over `presenter` with the picture and session of `error`;
// the dialog's confirm runs `retry` with the session and the typed code, its return dismisses it.
void presentPictureCode(ViewController& presenter, const Error& error,
                        std::function<void(const std::string& session, const std::string& code)> retry);

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_PICTURECODEPROMPT_H_
