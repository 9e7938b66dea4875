# Shared build rules. Core libraries are registered here so that configure fails
# when any of them picks up Qt, directly or through another library.

set(VIRK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(VIRK_WARNINGS -Wall -Wextra -Wpedantic)
# MinGW's GCC 12 warns of overlapping copies inside std::string's operator+ that cannot
# happen (a known false warning of that release's optimiser).
if(WIN32)
  list(APPEND VIRK_WARNINGS -Wno-restrict)
endif()
if(VIRK_WERROR)
  list(APPEND VIRK_WARNINGS -Werror)
endif()

# The hardening Debian builds its own packages with, for every build the
# sanitizers leave alone (fortification needs an optimised build). Windows programs have
# neither ELF's relocation flags nor a C library that fortifies.
if(NOT VIRK_SANITIZE AND NOT VIRK_FUZZ AND NOT WIN32)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()

if(VIRK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VIRK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VIRK_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

define_property(GLOBAL PROPERTY VIRK_CORE_TARGETS
  BRIEF_DOCS "Libraries that must never link Qt" FULL_DOCS "See virk_core_library")

# Every core library owns the sources of its folder (less the folders of other
# libraries under it) and declares in DEPS the libraries it may use. A source
# that includes a header of any other library fails the layer check, at
# configure time and again at build time; see cmake/CheckLayers.cmake.
function(_virk_register_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VIRK_CORE_TARGETS ${name})
  set_property(GLOBAL PROPERTY VIRK_LAYER_DIR_${name} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY VIRK_LAYER_DEPS_${name} ${ARG_DEPS})
endfunction()

# virk_core_library(NAME SOURCES a.cpp b.cpp DEPS other_lib ...)
function(virk_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VIRK_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  _virk_register_layer(${name} DEPS ${ARG_DEPS})
endfunction()

# virk_core_headers(NAME DEPS other_lib ...): a core library of headers alone.
function(virk_core_headers name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  _virk_register_layer(${name} DEPS ${ARG_DEPS})
endfunction()

# Writes the table of libraries, folders and allowed libraries, checks it now and
# adds a build step that checks it again whenever a core source changes.
function(virk_check_layers)
  get_property(core GLOBAL PROPERTY VIRK_CORE_TARGETS)
  set(table "set(VIRK_LAYER_ROOT \"${PROJECT_SOURCE_DIR}/src\")\nset(VIRK_LAYER_TARGETS ${core})\n")
  set(scanned "")
  foreach(t IN LISTS core)
    get_property(dir GLOBAL PROPERTY VIRK_LAYER_DIR_${t})
    get_property(deps GLOBAL PROPERTY VIRK_LAYER_DEPS_${t})
    string(APPEND table "set(VIRK_LAYER_DIR_${t} \"${dir}\")\nset(VIRK_LAYER_DEPS_${t} ${deps})\n")
    file(GLOB_RECURSE files "${dir}/*.h" "${dir}/*.cpp")
    list(APPEND scanned ${files})
  endforeach()
  list(REMOVE_DUPLICATES scanned)
  set(table_file ${PROJECT_BINARY_DIR}/virk_layers.cmake)
  file(WRITE ${table_file} "${table}")
  set(VIRK_LAYER_TABLE ${table_file})
  include(${VIRK_CMAKE_DIR}/CheckLayers.cmake)
  set(stamp ${PROJECT_BINARY_DIR}/virk_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DVIRK_LAYER_TABLE=${table_file} -P ${VIRK_CMAKE_DIR}/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${scanned} ${table_file} ${VIRK_CMAKE_DIR}/CheckLayers.cmake
    COMMENT "Checking the layers' includes" VERBATIM)
  add_custom_target(virk_layers DEPENDS ${stamp})
  foreach(t IN LISTS core)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${t} virk_layers)
    endif()
  endforeach()
endfunction()

# Front-end and platform targets: same warnings, may link what they like.
function(virk_warnings target)
  target_compile_options(${target} PRIVATE ${VIRK_WARNINGS})
endfunction()

function(_virk_collect_links target out)
  set(seen ${${out}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib AND NOT lib IN_LIST seen AND NOT lib MATCHES "-NOTFOUND$")
      list(APPEND seen ${lib})
      if(TARGET ${lib})
        _virk_collect_links(${lib} seen)
      endif()
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(virk_check_core_is_qt_free)
  get_property(core GLOBAL PROPERTY VIRK_CORE_TARGETS)
  foreach(t IN LISTS core)
    set(all "")
    _virk_collect_links(${t} all)
    foreach(lib IN LISTS all)
      if(lib MATCHES "Qt|qt5|qt6|X11|Xtst")
        message(FATAL_ERROR "Core library ${t} links ${lib}; the core must stay free of Qt and X11")
      endif()
    endforeach()
  endforeach()
endfunction()

# virk_add_gtest(NAME SOURCES ... LIBS ...): one test executable, cases registered with ctest.
function(virk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VIRK_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VIRK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VIRK_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus/p1"
    VIRK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()

# virk_add_fuzzer(NAME SOURCE file.cpp LIBS ...): the libFuzzer target with
# VIRK_FUZZ; otherwise a test that replays the target's seeds in fuzz/seeds/NAME.
function(virk_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  if(VIRK_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE ${VIRK_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  else()
    add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${name}_replay PRIVATE ${VIRK_WARNINGS})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} virk_files)
    add_test(NAME ${name}_replays_its_seeds COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name})
  endif()
endfunction()
