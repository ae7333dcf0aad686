#ifndef QKL_TRANSPORT_SAFEDESCRIPTION_H_
#define QKL_TRANSPORT_SAFEDESCRIPTION_H_

#include <string>
#include <string_view>

#include "protocol/common/ProtocolStruct.h"

// The one-line description of a protocol struct for the log, with the text of every field that
// names a secret (token, refresh_token, password, sdk_token, appKey, ...) replaced by
// "<redacted>", nested structs included. Stateless and thread-safe.
std::string safeDescription(const qkl::ProtocolStruct& value);

// The same redaction applied to a description text ("QKLHeader(requestId:1,token:\"x\")").
std::string redactDescription(std::string_view description);

#endif  // QKL_TRANSPORT_SAFEDESCRIPTION_H_
