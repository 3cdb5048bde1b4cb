# ts_rust: the tree-sitter core and its Rust grammar, compiled from the C sources
# that scripts/setup.sh installs from npm (deps/tree-sitter locks the versions)
# into a git-ignored folder. Nothing of them lives in the repository.
set(VF_TREE_SITTER_MODULES "${PROJECT_SOURCE_DIR}/.deps/tree-sitter/node_modules"
    CACHE PATH "node_modules folder holding the tree-sitter and tree-sitter-rust packages")

set(_ts_core "${VF_TREE_SITTER_MODULES}/tree-sitter/vendor/tree-sitter/lib")
set(_ts_rust "${VF_TREE_SITTER_MODULES}/tree-sitter-rust/src")
foreach(_ts_file "${_ts_core}/src/lib.c" "${_ts_core}/include/tree_sitter/api.h"
                 "${_ts_rust}/parser.c" "${_ts_rust}/scanner.c")
  if(NOT EXISTS "${_ts_file}")
    message(FATAL_ERROR
      "tree-sitter sources not installed (missing ${_ts_file}).\n"
      "Run `bash scripts/setup.sh` (npm ci of deps/tree-sitter into .deps/tree-sitter), "
      "or point VF_TREE_SITTER_MODULES at a node_modules folder holding "
      "tree-sitter 0.25.1 and tree-sitter-rust 0.24.0.")
  endif()
endforeach()

add_library(ts_rust STATIC "${_ts_core}/src/lib.c" "${_ts_rust}/parser.c" "${_ts_rust}/scanner.c")
set_target_properties(ts_rust PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
                                         POSITION_INDEPENDENT_CODE ON)
target_compile_definitions(ts_rust PRIVATE _DEFAULT_SOURCE)
# Third-party code: its warnings are not ours to fix.
target_compile_options(ts_rust PRIVATE -w)
target_include_directories(ts_rust PRIVATE "${_ts_core}/src" "${_ts_rust}")
target_include_directories(ts_rust SYSTEM PUBLIC "${_ts_core}/include")
