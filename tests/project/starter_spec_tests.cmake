# The specification starter's input.vfg run through the real program.
vf_test(starter_spec_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starter_spec_test.cpp
  DEPS vf_cli_test_support)
target_compile_definitions(starter_spec_tests PRIVATE
  VF_STARTER_SPEC_SOURCE="${PROJECT_SOURCE_DIR}/src/project/starters/specification/input.vfg")
add_dependencies(starter_spec_tests vellumforge)
