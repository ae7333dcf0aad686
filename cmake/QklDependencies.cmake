# Every third-party library comes from a Debian package (scripts/packages.txt); nothing is downloaded.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
# The logging library's compiled part is built into our foundation library (foundation/
# LogLibrary.cpp) rather than loaded from its shared library, so that no start binds its symbols
# dynamically: qkl_spdlog is the installed library's headers, definitions and dependencies alone.
add_library(qkl_spdlog INTERFACE IMPORTED GLOBAL)
foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES)
  get_target_property(value spdlog::spdlog ${property})
  set_property(TARGET qkl_spdlog PROPERTY ${property} "${value}")
endforeach()
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(Boost REQUIRED)
pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET thrift)
pkg_check_modules(LEVELDB IMPORTED_TARGET leveldb)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(AMRNB IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(TURBOJPEG IMPORTED_TARGET libturbojpeg)
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET libstrophe)
find_program(THRIFT_EXECUTABLE thrift REQUIRED)

if(NOT TARGET PkgConfig::LEVELDB)
  # Debian's leveldb ships no .pc file on every release.
  find_library(LEVELDB_LIBRARY leveldb REQUIRED)
  add_library(PkgConfig::LEVELDB INTERFACE IMPORTED)
  set_target_properties(PkgConfig::LEVELDB PROPERTIES INTERFACE_LINK_LIBRARIES "${LEVELDB_LIBRARY}")
endif()

# The optimised programs take the archives of these libraries, which Debian ships beside them: a
# program then holds the few parts it calls instead of mapping and relocating, at every start,
# each whole library and what it depends on in turn (libthrift alone brings libssl and libcrypto).
if(NOT QKL_SHARED_LIBRARIES)
  function(_qkl_link_archives target)
    set(archives "")
    foreach(name IN LISTS ARGN)
      unset(archive)
      find_library(archive NAMES "${name}" NO_CACHE)
      if(NOT archive)
        return()  # keep the shared library
      endif()
      list(APPEND archives "${archive}")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${archives};Threads::Threads")
  endfunction()
  _qkl_link_archives(PkgConfig::THRIFT libthrift.a)
  _qkl_link_archives(PkgConfig::LEVELDB libleveldb.a libsnappy.a)
  _qkl_link_archives(PkgConfig::TURBOJPEG libturbojpeg.a)
  _qkl_link_archives(PkgConfig::AMRNB libopencore-amrnb.a)
  # libstrophe's archive needs what its shared library brings along: expat, the resolver and TLS.
  find_library(_qkl_strophe_archive NAMES libstrophe.a NO_CACHE)
  if(_qkl_strophe_archive)
    set_target_properties(PkgConfig::STROPHE PROPERTIES INTERFACE_LINK_LIBRARIES
      "${_qkl_strophe_archive};expat;resolv;OpenSSL::SSL;OpenSSL::Crypto;Threads::Threads")
  endif()
endif()

# libstrophe for a module (a shared object): its shared library, which brings expat, the resolver and
# TLS along, since its archive is not built to sit in a shared object.
add_library(qkl_strophe_module INTERFACE)
find_library(_qkl_strophe_shared NAMES libstrophe.so NO_CACHE)
if(QKL_SHARED_LIBRARIES OR NOT _qkl_strophe_shared)
  target_link_libraries(qkl_strophe_module INTERFACE PkgConfig::STROPHE)
else()
  target_link_libraries(qkl_strophe_module INTERFACE "${_qkl_strophe_shared}")
endif()

# Debian builds cpp-httplib as a shared library (with OpenSSL support); link it with its header.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
add_library(qkl_httplib INTERFACE)
target_include_directories(qkl_httplib SYSTEM INTERFACE "${HTTPLIB_INCLUDE_DIR}")
target_compile_definitions(qkl_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
target_link_libraries(qkl_httplib INTERFACE "${HTTPLIB_LIBRARY}" OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

# The screen layer (src/ui, */screens, app, the tour and their tests and benchmarks).
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test Multimedia)
