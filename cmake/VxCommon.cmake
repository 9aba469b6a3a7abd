# Build conventions shared by every folder: flags, GoogleTest and test helpers.
include_guard(GLOBAL)
enable_testing()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(VX_WINDOWS ON)
else()
  set(VX_WINDOWS OFF)
endif()
option(VX_SANITIZE "Build the native code with ASan and UBSan" OFF)
option(VX_FUZZ "Build only the libFuzzer targets (clang)" OFF)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)

# Debian's Python first: it is the one with the packaged modules (PIL) the tests use.
find_program(VX_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VX_PYTHON3 NAMES python3 REQUIRED)

# Flags every target of ours gets (third-party targets do not).
add_library(vx_defaults INTERFACE)
target_compile_options(vx_defaults INTERFACE -Wall -Wextra)
if(VX_WINDOWS)
  target_compile_definitions(vx_defaults INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()
# The fuzz build instruments every library of ours, not only the targets' own sources: a
# library left without coverage makes its fuzzer blind to the code it is meant to explore.
if(VX_FUZZ)
  target_compile_options(vx_defaults INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vx_defaults INTERFACE -fsanitize=address,undefined)
endif()
if(VX_SANITIZE)
  target_compile_options(vx_defaults INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(vx_defaults INTERFACE -fsanitize=address,undefined)
endif()

# The Wine runner: CMake puts it in front of every Windows test program. It runs 32-bit programs
# with Wine's 32-bit loader in a 64-bit prefix, as 64-bit Windows runs them (WOW64), so both
# Windows builds run their tests. (A machine whose kernel cannot run 32-bit programs skips the
# 32-bit suite in scripts/test-all.sh.)
if(VX_WINDOWS)
  set(VX_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_WINE_RUN} CACHE STRING "" FORCE)
endif()
set(VX_CAN_RUN_TESTS ON)   # every preset runs its tests; folders still ask

# GoogleTest from Debian's packaged sources, built by whichever toolchain is active.
if(NOT VX_FUZZ AND NOT TARGET GTest::gtest_main)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

# vx_add_fuzz_seed_coverage(TARGET <fuzz target> SEEDS <dirs...> EXPLORES <folders...> [FIXTURES <names...>])
# A CTest test <target>_seed_coverage that runs the target once over its seeds and prints, on one
# line, the coverage they reach in each source folder (relative to the project root) the target
# is meant to explore. It fails when a folder shows no covered edge: a target blind to its code.
function(vx_add_fuzz_seed_coverage)
  cmake_parse_arguments(C "" "TARGET" "SEEDS;EXPLORES;FIXTURES" ${ARGN})
  set(explores)
  foreach(folder IN LISTS C_EXPLORES)
    list(APPEND explores --explores ${folder})
  endforeach()
  add_test(NAME ${C_TARGET}_seed_coverage
           COMMAND ${VX_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/fuzz_seed_coverage.py --root ${PROJECT_SOURCE_DIR}
                   ${explores} $<TARGET_FILE:${C_TARGET}> ${C_SEEDS})
  set_tests_properties(${C_TARGET}_seed_coverage PROPERTIES TIMEOUT 120 LABELS fuzz)
  if(C_FIXTURES)
    set_tests_properties(${C_TARGET}_seed_coverage PROPERTIES FIXTURES_REQUIRED "${C_FIXTURES}")
  endif()
endfunction()

# vx_add_gtest(NAME <name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>]
#              [FRESH_PREFIX] [DISPLAY] [TIMEOUT <s>] [LABELS <labels...>]
#              [FIXTURES <names...>] [ENVIRONMENT <VAR=value...>])
# One GoogleTest program is one CTest test; on the Windows presets it runs under Wine.
#   FRESH_PREFIX  the program gets a Wine prefix of its own, copied from the pristine one
#   DISPLAY       the program needs the X display (windows, input, screenshots)
function(vx_add_gtest)
  cmake_parse_arguments(T "FRESH_PREFIX;DISPLAY" "NAME;TIMEOUT"
                        "SOURCES;LIBS;ARGS;LABELS;FIXTURES;ENVIRONMENT" ${ARGN})
  if(VX_FUZZ)
    return()   # the fuzz configuration builds fuzz targets only
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vx_defaults GTest::gtest_main ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  set(env ${T_ENVIRONMENT})
  if(T_FRESH_PREFIX)
    list(APPEND env VX_FRESH_PREFIX=1)
  endif()
  if(env)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_DISPLAY)
    # Programs that put windows on the shared display must not overlap.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x_display)
  endif()
endfunction()
