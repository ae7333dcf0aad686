# qkl_protocol(<target> THRIFT <file>.thrift [DEPS <protocol targets>...] [OVERRIDES <file>]
#              [CHUNK_SIZE <structs per source>])
#
# Builds the static library <target> from one definition file: at build time `thrift --gen json`
# parses it and thriftgen turns the JSON into "protocol/<file>/<File>Types.h" plus a few source
# chunks under ${CMAKE_BINARY_DIR}/generated (never in the source tree). Every .cpp in the calling
# folder (hand-written overrides) goes into the same library. DEPS names the libraries of the
# files this one includes. A sidecar <file>.overrides.json next to the definitions is picked up
# without being named. See tools/thriftgen/README.md.
function(qkl_protocol name)
  cmake_parse_arguments(ARG "" "THRIFT;OVERRIDES;CHUNK_SIZE" "DEPS" ${ARGN})
  if(NOT ARG_THRIFT)
    message(FATAL_ERROR "qkl_protocol(${name}): THRIFT <file>.thrift is required")
  endif()
  if(NOT ARG_CHUNK_SIZE)
    set(ARG_CHUNK_SIZE 40)
  endif()
  get_filename_component(file "${ARG_THRIFT}" NAME_WE)
  set(thrift_path "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_THRIFT}")
  if(NOT ARG_OVERRIDES AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${file}.overrides.json")
    set(ARG_OVERRIDES "${file}.overrides.json")
  endif()

  # The number of source chunks follows the number of structs, read at configure time; a change
  # of the definitions re-runs the configuration.
  file(STRINGS "${thrift_path}" struct_lines REGEX "^[ \t]*(struct|exception|union)[ \t]")
  list(LENGTH struct_lines struct_count)
  math(EXPR chunks "(${struct_count} + ${ARG_CHUNK_SIZE} - 1) / ${ARG_CHUNK_SIZE}")
  if(chunks LESS 1)
    set(chunks 1)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${thrift_path}")

  # Included definition files are inputs too.
  file(STRINGS "${thrift_path}" include_lines REGEX "^[ \t]*include[ \t]+\"")
  set(included_paths "")
  foreach(line IN LISTS include_lines)
    string(REGEX REPLACE "^[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" rel "${line}")
    get_filename_component(abs "${rel}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND included_paths "${abs}")
  endforeach()

  set(gen_root "${CMAKE_BINARY_DIR}/generated")
  set(out_dir "${gen_root}/protocol/${file}")
  set(json_dir "${CMAKE_CURRENT_BINARY_DIR}/thrift-json")
  string(SUBSTRING "${file}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${file}" 1 -1 rest)
  set(stem "${first}${rest}Types")
  set(outputs "${out_dir}/${stem}.h")
  math(EXPR last "${chunks} - 1")
  foreach(i RANGE ${last})
    list(APPEND outputs "${out_dir}/${stem}_${i}.cpp")
  endforeach()

  set(gen_args --json "${json_dir}/${file}.json" --thrift "${thrift_path}" --out "${out_dir}" --chunks ${chunks})
  set(extra_depends "")
  if(ARG_OVERRIDES)
    get_filename_component(overrides_path "${ARG_OVERRIDES}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND gen_args --overrides "${overrides_path}")
    list(APPEND extra_depends "${overrides_path}")
  endif()

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${json_dir}"
    COMMAND ${THRIFT_EXECUTABLE} -nowarn --gen json -out "${json_dir}" "${thrift_path}"
    COMMAND thriftgen ${gen_args}
    DEPENDS "${thrift_path}" ${included_paths} ${extra_depends} thriftgen
    COMMENT "Generating protocol structs from ${file}.thrift"
    VERBATIM)

  file(GLOB hand_written CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  qkl_add_library(${name} ${outputs} ${hand_written})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${gen_root}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} qkl_foundation PkgConfig::THRIFT)
  qkl_warnings(${name})
  qkl_use_library_pch(${name})
endfunction()

# qkl_protocol_peer(<target> NAMESPACE <cpp namespace> [OPTIONS <generator options>...] THRIFT <files>...)
#
# Test and benchmark use only: the same definition files compiled by Apache Thrift's stock C++
# generator into the static library <target> (headers "<file>_types.h" on its include path), to
# compare bytes and speed against the generated structs. The files are copied flat into the build
# tree with a `namespace cpp` line added and their include lines pointed at the copies. OPTIONS
# are added to the generator's own (`templates` gives readers and writers templated on the
# protocol class, as ours are). Built without -Werror: the stock output is not ours to fix.
function(qkl_protocol_peer name)
  cmake_parse_arguments(ARG "" "NAMESPACE" "THRIFT;OPTIONS" ${ARGN})
  set(gen "cpp:no_skeleton")
  foreach(option IN LISTS ARG_OPTIONS)
    string(APPEND gen ",${option}")
  endforeach()
  set(peer_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  file(MAKE_DIRECTORY "${peer_dir}/gen")
  set(copies "")
  set(outputs "")
  set(byproducts "")
  foreach(source IN LISTS ARG_THRIFT)
    get_filename_component(abs "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${abs}" NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${abs}")
    file(READ "${abs}" text)
    string(REGEX REPLACE "include[ \t]+\"[^\"]*/([^\"/]+)\"" "include \"\\1\"" text "${text}")
    file(WRITE "${peer_dir}/${stem}.thrift" "namespace cpp ${ARG_NAMESPACE}\n${text}")
    list(APPEND copies "${peer_dir}/${stem}.thrift")
    list(APPEND outputs "${peer_dir}/gen/${stem}_types.cpp")
    list(APPEND byproducts "${peer_dir}/gen/${stem}_types.h")
    if("templates" IN_LIST ARG_OPTIONS)
      list(APPEND byproducts "${peer_dir}/gen/${stem}_types.tcc")
    endif()
    if(text MATCHES "(^|\n)[ \t]*const[ \t]")
      list(APPEND outputs "${peer_dir}/gen/${stem}_constants.cpp")
    endif()
  endforeach()
  set(commands "")
  foreach(copy IN LISTS copies)
    list(APPEND commands COMMAND ${THRIFT_EXECUTABLE} -nowarn --gen ${gen} -out "${peer_dir}/gen" "${copy}")
  endforeach()
  add_custom_command(OUTPUT ${outputs} BYPRODUCTS ${byproducts} ${commands} DEPENDS ${copies}
    COMMENT "Generating stock Thrift C++ code for ${name}" VERBATIM)
  add_library(${name} STATIC ${outputs})
  target_include_directories(${name} SYSTEM PUBLIC "${peer_dir}/gen")
  target_link_libraries(${name} PUBLIC PkgConfig::THRIFT)
  target_compile_options(${name} PRIVATE -w)
endfunction()
