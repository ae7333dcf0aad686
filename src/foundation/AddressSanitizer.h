#ifndef QKL_FOUNDATION_ADDRESSSANITIZER_H_
#define QKL_FOUNDATION_ADDRESSSANITIZER_H_

// QKL_ADDRESS_SANITIZER is 1 when this file is compiled with AddressSanitizer, by GCC or clang
// (GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define QKL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QKL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QKL_ADDRESS_SANITIZER
#define QKL_ADDRESS_SANITIZER 0
#endif

#endif  // QKL_FOUNDATION_ADDRESSSANITIZER_H_
