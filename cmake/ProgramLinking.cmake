# How the command-line program links its libraries.
#
# Every run of the program is a fresh process, and most runs are short: the
# dynamic loader's work (mapping each shared library, resolving its symbols,
# applying relocations across pages that are then copied on write) used to be
# most of a small command's time. The program therefore takes ICU, PCRE2,
# libyaml, libstdc++ and libgcc from their static archives and is linked at a
# fixed address (no relocations to apply to its own tables at start-up); only
# the C library, libm and the allocator (shipped as a shared library only) are
# still loaded. ICU's data package is left out (src/cli/icu_without_data.cpp):
# the program uses only tables built into ICU's common library, and the
# package's 30 MB of address space would leave the allocator no room under a
# limit such as `ulimit -v 65536`. Libraries and tests keep linking the shared libraries, which
# keeps their links quick; the sanitizer and fuzzing builds link everything as
# before.
#
# Page faults are most of what a short run costs: each first touch of a code
# page far from the last one is a fault. Every function is compiled into a
# section of its own, and the program is linked by lld with the functions that
# short runs execute (src/cli/startup_order.txt, written by
# scripts/startup-order.sh) placed together at the start of its code.
#
# vf_icu, vf_pcre2 and vf_yaml stand for the three libraries: the shared ones
# for any target, the static archives for a target marked by
# vf_link_program().

set(VF_STATIC_PROGRAM OFF)
if(NOT VF_SANITIZE AND NOT VF_BUILD_FUZZ)
  set(VF_STATIC_PROGRAM ON)
  add_compile_options(-ffunction-sections)
endif()

add_library(vf_icu INTERFACE)
add_library(vf_pcre2 INTERFACE)
add_library(vf_yaml INTERFACE)

if(VF_STATIC_PROGRAM)
  find_program(VF_LLD NAMES ld.lld REQUIRED)
  find_library(VF_ICUUC_ARCHIVE NAMES libicuuc.a REQUIRED)
  find_library(VF_PCRE2_ARCHIVE NAMES libpcre2-8.a REQUIRED)
  find_library(VF_YAML_ARCHIVE NAMES libyaml.a REQUIRED)
  set(static_program "$<BOOL:$<TARGET_PROPERTY:VF_STATIC_LIBRARIES>>")
  set(shared_library "$<NOT:${static_program}>")
  target_link_libraries(vf_icu INTERFACE
    "$<${shared_library}:ICU::uc>" "$<${static_program}:${VF_ICUUC_ARCHIVE};${CMAKE_DL_LIBS}>")
  target_link_libraries(vf_pcre2 INTERFACE
    "$<${shared_library}:PkgConfig::PCRE2>" "$<${static_program}:${VF_PCRE2_ARCHIVE}>")
  target_link_libraries(vf_yaml INTERFACE
    "$<${shared_library}:PkgConfig::LIBYAML>" "$<${static_program}:${VF_YAML_ARCHIVE}>")
  # The headers are the same whichever way the code is linked.
  target_include_directories(vf_icu SYSTEM INTERFACE $<TARGET_PROPERTY:ICU::uc,INTERFACE_INCLUDE_DIRECTORIES>)
  target_include_directories(vf_pcre2 SYSTEM INTERFACE $<TARGET_PROPERTY:PkgConfig::PCRE2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_include_directories(vf_yaml SYSTEM INTERFACE $<TARGET_PROPERTY:PkgConfig::LIBYAML,INTERFACE_INCLUDE_DIRECTORIES>)
else()
  target_link_libraries(vf_icu INTERFACE ICU::uc)
  target_link_libraries(vf_pcre2 INTERFACE PkgConfig::PCRE2)
  target_link_libraries(vf_yaml INTERFACE PkgConfig::LIBYAML)
endif()

# vf_link_program(<target>): links the executable <target> as described above.
function(vf_link_program target)
  if(VF_STATIC_PROGRAM)
    set(order "${PROJECT_SOURCE_DIR}/src/cli/startup_order.txt")
    set_target_properties(${target} PROPERTIES VF_STATIC_LIBRARIES ON LINK_DEPENDS "${order}")
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/cli/icu_without_data.cpp")
    target_link_libraries(${target} PRIVATE vf_icu vf_options)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -no-pie -fuse-ld=lld
      "-Wl,--symbol-ordering-file=${order}" -Wl,--no-warn-symbol-ordering)
  endif()
endfunction()
