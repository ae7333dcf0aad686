#ifndef QKL_PLATFORM_CRYPTOLIBRARY_H_
#define QKL_PLATFORM_CRYPTOLIBRARY_H_

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace qkl {

// OpenSSL's libcrypto, opened when the first cipher, digest, signature or random name needs it rather than
// with the program: binding it is most of what the program would otherwise add to the start-up
// of a bare Qt window. The entry points the client calls, bound once. Thread-safe.
struct CryptoLibrary {
  // The library, opened on the first call. A program without libcrypto cannot speak to its
  // servers at all: it stops here with the loader's reason, as it would have at start.
  static const CryptoLibrary& shared();

  decltype(&EVP_CIPHER_CTX_new) cipher_ctx_new;
  decltype(&EVP_CIPHER_CTX_free) cipher_ctx_free;
  decltype(&EVP_CIPHER_CTX_set_padding) cipher_ctx_set_padding;
  decltype(&EVP_CipherInit_ex) cipher_init_ex;
  decltype(&EVP_CipherUpdate) cipher_update;
  decltype(&EVP_CipherFinal_ex) cipher_final_ex;
  decltype(&EVP_des_ede3_ecb) des_ede3_ecb;
  decltype(&EVP_sha1) sha1;
  decltype(&HMAC) hmac;
  decltype(&OPENSSL_cleanse) cleanse;
  decltype(&RAND_bytes) rand_bytes;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CRYPTOLIBRARY_H_
