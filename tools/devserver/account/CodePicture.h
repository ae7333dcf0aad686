#ifndef QKL_TOOLS_DEVSERVER_ACCOUNT_CODEPICTURE_H_
#define QKL_TOOLS_DEVSERVER_ACCOUNT_CODEPICTURE_H_

#include <string>

namespace qkl::devserver {

// A small greyscale PNG that shows `digits` (0-9) in a blocky font, for picture verification
// codes. The bytes are a complete PNG file. Characters other than digits are drawn blank.
std::string codePicturePng(const std::string& digits);

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_ACCOUNT_CODEPICTURE_H_
