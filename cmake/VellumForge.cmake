# Shared build settings for every VellumForge target.

add_library(vf_options INTERFACE)
target_compile_options(vf_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# GCC 12 reports false -Wrestrict positives inside std::string at -O2 and above
# (string concatenation with a literal on the left); the check finds nothing real here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vf_options INTERFACE -Wno-restrict)
endif()
if(VF_WERROR)
  target_compile_options(vf_options INTERFACE -Werror)
endif()
# The fuzzing build is a sanitizer build too: one build tree can serve both the
# tests and the fuzz targets.
if(VF_SANITIZE OR VF_BUILD_FUZZ)
  target_compile_options(vf_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vf_options INTERFACE -fsanitize=address,undefined)
endif()
# Fuzzing build: every library (and every fuzz target) gets libFuzzer's coverage
# instrumentation; the fuzz targets link the fuzzer's main (fuzz/). Tests link
# the same libraries without the fuzzer: the sanitizer runtime has the hooks
# that the instrumentation calls. The lower limits of the fuzz targets are
# theirs alone (fuzz/CMakeLists.txt); the libraries keep the program's.
add_library(vf_fuzz_coverage INTERFACE)
if(VF_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VF_BUILD_FUZZ needs clang++ (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vf_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

# vf_library(<role> SOURCES ... [DEPS ...]) defines vellumforge_<role> from src/<role>.
function(vf_library role)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vellumforge_${role})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC vf_options ${ARG_DEPS})
  target_link_libraries(${target} PRIVATE vf_fuzz_coverage)
endfunction()

# vf_test(<name> SOURCES ... [DEPS ...]) defines a GoogleTest executable registered with CTest.
function(vf_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vf_options GTest::gtest GTest::gtest_main ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE
    VF_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VF_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Parameterized cases are named by their suites' name generators
  # (tests/common/case_name.hpp), not by a dump of their parameter's bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()
