# kestrum_add_module(<target> SOURCES <src>... [RESOURCES <json>] [VERSION_SCRIPT <map>])
#
# A plug-in module as the host loads it: <target>.so with no "lib" prefix, the platform's
# start-up stub linked in, only what the version script names exported (cmake/plugin.map, just
# GetPlugIn, by default), and the JSON resources embedded as the .kestrum.resources section.

find_program(KESTRUM_OBJCOPY NAMES objcopy REQUIRED)
set(KESTRUM_RESOURCE_SECTION .kestrum.resources)
set(KESTRUM_DEFAULT_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/plugin.map)

function(kestrum_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "RESOURCES;VERSION_SCRIPT" "SOURCES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kestrum_add_module(${target}): SOURCES is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrum_add_module(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_VERSION_SCRIPT)
    set(ARG_VERSION_SCRIPT ${KESTRUM_DEFAULT_VERSION_SCRIPT})
  endif()
  get_filename_component(version_script ${ARG_VERSION_SCRIPT} ABSOLUTE
                         BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "")
  target_link_libraries(${target} PRIVATE kestrum-module-entry kestrum-platform)

  # The version script also hides libstdc++ template instances and the STB_GNU_UNIQUE symbols
  # that would keep dlclose from unloading the module.
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  # clang does not link the sanitizer runtimes into shared objects, so -z defs would fail there.
  if(NOT KESTRUM_FUZZ)
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()

  if(ARG_RESOURCES)
    get_filename_component(resources ${ARG_RESOURCES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # Remove and add in one call: adding a section that already exists fails confusingly.
    add_custom_command(
      TARGET ${target} POST_BUILD
      COMMAND ${KESTRUM_OBJCOPY}
              --remove-section ${KESTRUM_RESOURCE_SECTION}
              --add-section ${KESTRUM_RESOURCE_SECTION}=${resources}
              --set-section-flags ${KESTRUM_RESOURCE_SECTION}=noload,readonly
              $<TARGET_FILE:${target}>
      COMMENT "Embedding ${ARG_RESOURCES} into ${target}"
      VERBATIM)
    # Relinking is what re-runs the post-build step, so an edited JSON must relink.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${resources})
  endif()
endfunction()
