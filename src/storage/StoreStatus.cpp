/*
 * Turns a status into text; the return after the switch serves values outside the enum.
 */
#include "storage/StoreStatus.h"

std::string StoreStatus::ToString() const {
  switch (code_) {
    case Code::kOk: return "OK";
    case Code::kNotFound: return "NotFound: " + message_;
    case Code::kIOError: return "IO error: " + message_;
    case Code::kCorruption: return "Corruption: " + message_;
  }
  return "Unknown";
}
