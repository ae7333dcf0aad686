#ifndef QKL_STORAGE_CHECKNSCODING_H_
#define QKL_STORAGE_CHECKNSCODING_H_

#include <string>
#include <type_traits>

#include "foundation/KeyedArchive.h"

// Whether a type can be kept in a keyed archive, asked by class name (the archive registry knows
// every archivable class, generated or hand-written) or by C++ type (ancestors included).
// Thread-safe.

// True when a class of that name is registered for keyed archiving; false for the root object
// type and for unknown names.
inline bool isImplemenNSCoding(const std::string& className) {
  return qkl::ArchiveRegistry::isRegistered(className);
}

template <class T>
constexpr bool isImplemenNSCoding() {
  return std::is_base_of_v<qkl::Archivable, T>;
}

#endif  // QKL_STORAGE_CHECKNSCODING_H_
