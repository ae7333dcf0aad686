#include "homework/HomeworkServices.h"

namespace qkl {

Error badReplyError() { return Error{kURLErrorDomain, kURLErrorBadServerResponse, "服务器返回的数据有误", {}}; }

}  // namespace qkl
