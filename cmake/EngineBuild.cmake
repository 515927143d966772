# Shared build settings and the helpers every module uses:
#   add_engine_module(<Name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE files] [REGISTERS])
#   add_module_tests(<Name> [DEPS ...] [EXCLUDE files])
#   add_engine_benchmark(<Name> SOURCES ... [DEPS ...])
include_guard(GLOBAL)

if(CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Development CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# "Development": optimised with line tables, so stack walks name files and lines.
set(CMAKE_CXX_FLAGS_DEVELOPMENT "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_DEVELOPMENT "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_DEVELOPMENT "" CACHE STRING "" FORCE)

find_program(FW_CCACHE ccache)
if(FW_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # BASEDIR + NOHASHDIR make a clean clone in another folder hit the same cache entries.
  set(_fw_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${FW_ROOT} CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" ${FW_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_fw_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${_fw_launcher})
endif()

# __FILE__ relative to the source root: unity batches include their sources by absolute path, and
# a path in an assertion's text would make every clone in another folder miss the compiler cache.
add_compile_options(-fmacro-prefix-map=${FW_ROOT}/=)

# Exact single-precision results: no contraction into fused multiply-add, no fast-math.
add_compile_options(-ffp-contract=off -fno-strict-aliasing -Wall -Wno-unused-function
                    -Wno-unknown-pragmas -Wno-sign-compare -Wno-unused-variable)
if(FW_FUZZ)
  # Coverage for libFuzzer in every module; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
if(SANITIZE)
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SANITIZE})
endif()

# Linking dominates the test programs, each of which takes the registering modules whole: mold
# (or lld) links them several times faster than the system's default linker. FW_LINKER names
# another one ("bfd", "gold", ...).
if(NOT DEFINED FW_LINKER)
  find_program(FW_MOLD mold)
  find_program(FW_LLD ld.lld)
  if(FW_MOLD)
    set(FW_LINKER mold)
  elseif(FW_LLD)
    set(FW_LINKER lld)
  else()
    set(FW_LINKER "")
  endif()
endif()
if(FW_LINKER)
  add_link_options(-fuse-ld=${FW_LINKER})
endif()

find_package(Threads REQUIRED)
if(FW_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

define_property(GLOBAL PROPERTY FW_REGISTERING_MODULES
  BRIEF_DOCS "Modules linked whole into executables and test programs")

function(add_engine_module NAME)
  cmake_parse_arguments(M "REGISTERS" "" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.c)
  foreach(_x ${M_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  add_library(${NAME} STATIC ${_src})
  target_include_directories(${NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Public
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private)
  target_link_libraries(${NAME} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  # Engine code reports failure by results and fatal errors, never by throwing.
  target_compile_options(${NAME} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
  if(FW_UNITY)
    set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(M_REGISTERS)
    set_property(GLOBAL APPEND PROPERTY FW_REGISTERING_MODULES ${NAME})
  else()
    # A registration the linker drops fails only at run time ("module not found", a class
    # never registered), so a module that registers a module, a class or a struct must say
    # REGISTERS.
    foreach(_file ${_src})
      file(STRINGS ${_file} _registrations
           REGEX "^[ \t]*IMPLEMENT_((GAME_)?MODULE|OBJECT_CLASS(_EX|_NATIVES)?|SCRIPT_STRUCT(_DERIVED)?)[ \t]*\\(")
      if(_registrations)
        message(FATAL_ERROR "${_file} registers a module, class or struct: declare ${NAME} with REGISTERS")
      endif()
    endforeach()
  endif()
endfunction()

# Links modules into an executable; modules that register anything at static-init time are
# taken whole so that the linker keeps their registrars.
function(fw_link_modules TARGET)
  target_link_libraries(${TARGET} PRIVATE ${ARGN})
  # Evaluated at generate time, so modules registered after this call are covered too.
  set_property(GLOBAL APPEND PROPERTY FW_LINKED_TARGETS ${TARGET})
endfunction()

# Applies the whole-archive override for every registering module to every target that asked
# for it; called once at the end of the top-level list file.
function(fw_finalize_links)
  get_property(_reg GLOBAL PROPERTY FW_REGISTERING_MODULES)
  get_property(_targets GLOBAL PROPERTY FW_LINKED_TARGETS)
  foreach(_t ${_targets})
    foreach(_m ${_reg})
      set_property(TARGET ${_t} PROPERTY LINK_LIBRARY_OVERRIDE_${_m} WHOLE_ARCHIVE)
    endforeach()
  endforeach()
endfunction()

function(add_module_tests NAME)
  if(NOT FW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  foreach(_x ${T_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(NOT _src)
    return()
  endif()
  add_executable(${NAME}Tests ${_src})
  fw_link_modules(${NAME}Tests ${NAME} ${T_DEPS})
  target_link_libraries(${NAME}Tests PRIVATE GTest::gtest_main GTest::gmock)
  target_include_directories(${NAME}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
  if(FW_UNITY)
    set_target_properties(${NAME}Tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A unity batch includes each test file, so the compiler takes every test fixture kept in an
    # anonymous namespace for one declared in a header and warns about the generated test classes.
    target_compile_options(${NAME}Tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  add_test(NAME ${NAME}Tests COMMAND ${NAME}Tests --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${NAME}Tests PROPERTIES TIMEOUT 900
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# Gives a test program the source and build folders at run time (TestPaths.h). A path passed as a
# definition would make every object of the program miss the compiler cache in a clone in another
# folder; here only the one generated object differs.
function(fw_use_test_paths TARGET)
  if(NOT TARGET FwTestPaths)
    configure_file(${FW_ROOT}/cmake/TestPaths.cpp.in ${CMAKE_BINARY_DIR}/TestPaths.cpp @ONLY)
    add_library(FwTestPaths OBJECT ${CMAKE_BINARY_DIR}/TestPaths.cpp)
    target_include_directories(FwTestPaths PUBLIC ${FW_ROOT}/Source/StandIns/Win32/Tests/Programs)
  endif()
  target_link_libraries(${TARGET} PRIVATE FwTestPaths)
endfunction()

function(add_engine_benchmark NAME)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${NAME} ${B_SOURCES})
  fw_link_modules(${NAME} ${B_DEPS})
  target_link_libraries(${NAME} PRIVATE benchmark::benchmark)
endfunction()
