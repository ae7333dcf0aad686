#ifndef QKL_PLATFORM_CURLERRORS_H_
#define QKL_PLATFORM_CURLERRORS_H_

#include <cstdint>
#include <string>

#include "foundation/Error.h"
#include "platform/CurlLibrary.h"
#include "platform/HttpClient.h"

namespace qkl {

// Errors of kURLErrorDomain for the HTTP client. Each carries the failing address under
// "NSErrorFailingURLStringKey" and, when given, the low-level cause under "detail".
Error urlError(int64_t code, const char* reason, const std::string& url,
               const std::string& detail = {});

Error cancelledError(const std::string& url);

// The error for a failed libcurl transfer (`curlCode` is a CURLcode other than CURLE_OK);
// `errorBuffer` is the transfer's error text, may be empty; curl's own text stands in for it then.
Error urlErrorForCurlCode(const CurlLibrary& curl, int curlCode, const std::string& url,
                          const char* errorBuffer);

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLERRORS_H_
