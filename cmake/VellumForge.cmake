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
if(VF_SANITIZE)
  target_compile_options(vf_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vf_options INTERFACE -fsanitize=address,undefined)
endif()
# Fuzzing build: every library gets libFuzzer's coverage instrumentation and the
# sanitizers; the fuzz targets themselves link the fuzzer's main (fuzz/).
if(VF_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VF_BUILD_FUZZ needs clang++ (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vf_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vf_options INTERFACE -fsanitize=address,undefined)
  # The conventional mark of a fuzzing build: limits that bound the work of one
  # input are lowered where they would make single inputs slow.
  target_compile_definitions(vf_options INTERFACE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# vf_library(<role> SOURCES ... [DEPS ...]) defines vellumforge_<role> from src/<role>.
function(vf_library role)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vellumforge_${role})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC vf_options ${ARG_DEPS})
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
