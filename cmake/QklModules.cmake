# Parts of the program that it loads on first need (app/ProgramModule.h): the web engine's screens,
# the media player and the chat's XMPP library. A start then loads neither the engine, the media
# libraries nor libstrophe with TLS and expat.
#
# From shared libraries (debug, sanitizers) a module links the libraries it carries like any
# library. From static ones (the optimised build) a module holds the code of the libraries it
# carries and nothing else of ours: the program holds every library those need, whole, and
# exports to the module the symbols it binds to. Linking the same static library into both would give the
# process two copies, whose initialisers run twice on one set of globals.

set(QKL_MODULE_DIR "${CMAKE_BINARY_DIR}/app")

# qkl_module(<name> SOURCES <files>... CARRIES <our libraries>... LIBS <other libraries>...)
# The module "<name>.so", next to the program. LIBS are libraries the carried ones need that are
# not ours (Qt); the program never links them.
function(qkl_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;CARRIES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${QKL_MODULE_DIR}")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}")
  if(QKL_SHARED_LIBRARIES)
    target_link_libraries(${name} PRIVATE ${ARG_CARRIES} ${ARG_LIBS})
  else()
    foreach(lib IN LISTS ARG_CARRIES)
      add_dependencies(${name} ${lib})
      target_include_directories(${name} PRIVATE "$<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>")
      target_compile_definitions(${name} PRIVATE "$<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>")
      target_link_options(${name} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endforeach()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  qkl_warnings(${name})
  # A module without Qt (the XMPP library's) is one small file: no precompiled header.
  _qkl_uses_qt(uses_qt ${ARG_CARRIES} ${ARG_LIBS})
  if(uses_qt)
    qkl_use_qt_pch(${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY QKL_MODULES ${name})
  set_property(GLOBAL APPEND PROPERTY QKL_MODULE_CARRIED ${ARG_CARRIES})
endfunction()

# The static libraries of ours that <libs> link, directly or not, in <out>.
function(_qkl_static_closure out)
  set(seen "")
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(lib "${CMAKE_MATCH_1}")
    endif()
    if(NOT lib MATCHES "^qkl_" OR NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(deps)
      list(APPEND queue ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# qkl_program_loads_modules(<library>): every program that links <library> can load the modules.
# With static libraries it takes in, whole, every library of ours that a module's code calls, and
# exports the symbols the modules bind to. Runs when the whole tree is read, once every module is known.
function(qkl_program_loads_modules library)
  if(QKL_SHARED_LIBRARIES)
    return()
  endif()
  # A deferred call reads its arguments when it runs: the name is written into it now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _qkl_link_modules_into ${library})")
endfunction()

function(_qkl_link_modules_into library)
  get_property(modules GLOBAL PROPERTY QKL_MODULES)
  get_property(carried GLOBAL PROPERTY QKL_MODULE_CARRIED)
  set(needed "")
  foreach(lib IN LISTS carried)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    _qkl_static_closure(closure ${deps})
    list(APPEND needed ${closure})
  endforeach()
  list(REMOVE_DUPLICATES needed)
  list(REMOVE_ITEM needed ${carried})
  set(archives "")
  foreach(lib IN LISTS needed)
    string(APPEND archives " $<TARGET_FILE:${lib}>")
  endforeach()
  # The program exports only what the modules bind to: the symbols they leave undefined, and the
  # weak and unique ones they define (inline functions' statics, type information, template
  # instances), so that those stay one per process as they are in a program without modules.
  # Exporting every symbol instead made each symbol lookup at start slower.
  set(list_file "${CMAKE_BINARY_DIR}/app/qkl_module_symbols.list")
  set(module_files "")
  foreach(module IN LISTS modules)
    list(APPEND module_files "$<TARGET_FILE:${module}>")
  endforeach()
  add_custom_command(OUTPUT "${list_file}"
    COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${list_file} "-DMODULES=${module_files}"
      -P "${CMAKE_SOURCE_DIR}/cmake/QklModuleSymbols.cmake"
    DEPENDS ${modules} "${CMAKE_SOURCE_DIR}/cmake/QklModuleSymbols.cmake"
    COMMENT "Listing the symbols the modules bind to" VERBATIM)
  add_custom_target(qkl_module_symbols DEPENDS "${list_file}")
  target_link_options(${library} INTERFACE "LINKER:--dynamic-list=${list_file}"
    "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  add_dependencies(${library} qkl_module_symbols)
  # Programs relink when the list changes.
  _qkl_targets_linking(programs "${CMAKE_SOURCE_DIR}" ${library})
  foreach(program IN LISTS programs)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS "${list_file}")
  endforeach()
endfunction()

# The executables under <dir> that link <library> directly, in <out>.
function(_qkl_targets_linking out dir library)
  set(found "")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(libs AND library IN_LIST libs)
        list(APPEND found ${target})
      endif()
    endif()
  endforeach()
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _qkl_targets_linking(below "${child}" ${library})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
