/*
 * Looks up libcrypto's entry points by name at run time and keeps them in one table for the whole
 * process. The first shared() call runs open(), which either binds the full table or aborts, so no
 * caller receives a partly filled one.
 */
#include "platform/CryptoLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/DynamicLibrary.h"

namespace qkl {
namespace {

// The suffix names the ABI, which must match the OpenSSL headers that give the pointers their
// types.
constexpr const char* kName = "libcrypto.so.3";

CryptoLibrary open() {
  CryptoLibrary library{};
  std::string error;
  const DynamicLibrary handle = DynamicLibrary::open(kName, &error);
  // Stops at the first failure, so no later lookup can overwrite its reason in error.
  const bool bound = handle.loaded() &&
                     handle.bind("EVP_CIPHER_CTX_new", library.cipher_ctx_new, &error) &&
                     handle.bind("EVP_CIPHER_CTX_free", library.cipher_ctx_free, &error) &&
                     handle.bind("EVP_CIPHER_CTX_set_padding", library.cipher_ctx_set_padding, &error) &&
                     handle.bind("EVP_CipherInit_ex", library.cipher_init_ex, &error) &&
                     handle.bind("EVP_CipherUpdate", library.cipher_update, &error) &&
                     handle.bind("EVP_CipherFinal_ex", library.cipher_final_ex, &error) &&
                     handle.bind("EVP_des_ede3_ecb", library.des_ede3_ecb, &error) &&
                     handle.bind("EVP_sha1", library.sha1, &error) &&
                     handle.bind("HMAC", library.hmac, &error) &&
                     handle.bind("OPENSSL_cleanse", library.cleanse, &error) &&
                     handle.bind("RAND_bytes", library.rand_bytes, &error);
  if (!bound) {
    std::fprintf(stderr, "qkl: %s cannot be used: %s\n", kName, error.c_str());
    std::abort();
  }
  return library;
}

}  // namespace

const CryptoLibrary& CryptoLibrary::shared() {
  // Concurrent first callers wait here while one thread runs open().
  static const CryptoLibrary library = open();
  return library;
}

}  // namespace qkl
