# kestrum_add_plugin(<name> SOURCES <src>... [RESOURCES <json>...] [VERSION_SCRIPT <map>]
#                    [RAW_RESOURCES] [NO_EXPORT_CHECK])
#
# A plug-in module as the host loads it: <name>.so with no "lib" prefix, compiled with hidden
# visibility against the contract headers alone, the platform's start-up stub linked in, only
# what the version script names exported (plugin.map beside this file, just GetPlugIn, by
# default), linked with -z defs, and its resources embedded as the .kestrum.resources section.
# The RESOURCES are parts that kestrum-resource-merge joins into one file, recording the contract
# version the module is built against, which the host checks at load. RAW_RESOURCES embeds one
# file as it stands instead (for tests of the loader: the host refuses a file that records no
# contract version). After linking, the build fails unless the module exports GetPlugIn
# (KESTRUM_PLUGIN_ENTRY) and nothing else; NO_EXPORT_CHECK skips that, for tests of the loader.
#
# The same file serves this repository's own plug-ins and, installed with the SDK's package
# (find_package(KestrumSDK)), plug-ins built anywhere else.

include_guard(GLOBAL)

find_program(KESTRUM_OBJCOPY NAMES objcopy REQUIRED)
set(KESTRUM_RESOURCE_SECTION .kestrum.resources)

function(kestrum_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "RAW_RESOURCES;NO_EXPORT_CHECK" "VERSION_SCRIPT"
                        "SOURCES;RESOURCES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kestrum_add_plugin(${target}): SOURCES is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrum_add_plugin(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_VERSION_SCRIPT)
    set(ARG_VERSION_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin.map)
  endif()
  get_filename_component(version_script ${ARG_VERSION_SCRIPT} ABSOLUTE
                         BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  # The contract headers and the libraries behind them, nothing of the host's own.
  target_link_libraries(${target} PRIVATE KestrumSDK::plugin)

  # The version script also hides libstdc++ template instances and the STB_GNU_UNIQUE symbols
  # that would keep dlclose from unloading the module.
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  # clang does not link the sanitizer runtimes into shared objects, so -z defs would fail there.
  if(NOT KESTRUM_FUZZ)
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()

  if(NOT ARG_NO_EXPORT_CHECK)
    add_custom_command(
      TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KestrumCheckExports.cmake
      COMMENT "Checking what ${target} exports"
      VERBATIM)
  endif()

  if(NOT ARG_RESOURCES)
    return()
  endif()
  set(parts)
  foreach(part ${ARG_RESOURCES})
    get_filename_component(part ${part} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND parts ${part})
  endforeach()
  list(LENGTH parts part_count)
  if(ARG_RAW_RESOURCES)
    if(NOT part_count EQUAL 1)
      message(FATAL_ERROR "kestrum_add_plugin(${target}): RAW_RESOURCES embeds one file, not ${part_count}")
    endif()
    set(resources ${parts})
  else()
    set(resources ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.json)
    add_custom_command(
      OUTPUT ${resources}
      COMMAND $<TARGET_FILE:KestrumSDK::resource-merge> ${resources} ${parts}
      DEPENDS KestrumSDK::resource-merge ${parts}
      COMMENT "Merging the resource file of ${target}"
      VERBATIM)
    add_custom_target(${target}-resources DEPENDS ${resources})
    add_dependencies(${target} ${target}-resources)
  endif()
  # Remove and add in one call: adding a section that already exists fails confusingly.
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${KESTRUM_OBJCOPY}
            --remove-section ${KESTRUM_RESOURCE_SECTION}
            --add-section ${KESTRUM_RESOURCE_SECTION}=${resources}
            --set-section-flags ${KESTRUM_RESOURCE_SECTION}=noload,readonly
            $<TARGET_FILE:${target}>
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  # Relinking is what re-runs the post-build step, so an edited JSON must relink.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${resources})
endfunction()
