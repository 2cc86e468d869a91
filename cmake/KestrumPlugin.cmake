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
# kestrum_add_plugin_test() (below) runs a shell scenario against such a module as a ctest test.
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

# kestrum_add_plugin_test(<plugin> SCRIPT <file.ks> [LOCALE <locale>...] [FILES <file>...])
#
# A ctest test that runs the shell scenario <file.ks> (kestrum --script) with the module of the
# target <plugin> alone loaded, as the project's own scenarios run: in a fresh folder of its own
# in the build tree (the FILES copied into it, so the script opens them by name), with no
# recovery copies and the reference ledger tracing where each reference was taken. The test
# passes when every command of the script succeeded and the session ended with the ledger
# balanced ("ledger: 0 outstanding"); a reference left behind is reported with its stack.
# With LOCALE, one test per locale, run with --locale; the test is named <plugin>-<script name>,
# with -<locale> appended when more than one locale is given.
function(kestrum_add_plugin_test plugin)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SCRIPT" "LOCALE;FILES")
  if(NOT ARG_SCRIPT)
    message(FATAL_ERROR "kestrum_add_plugin_test(${plugin}): SCRIPT <file.ks> is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
            "kestrum_add_plugin_test(${plugin}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "kestrum_add_plugin_test(${plugin}): no target ${plugin}; "
                        "make the module with kestrum_add_plugin(${plugin} ...) first")
  endif()
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${script})
    message(FATAL_ERROR "kestrum_add_plugin_test(${plugin}): no script ${script}")
  endif()
  set(files)
  foreach(file ${ARG_FILES})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "kestrum_add_plugin_test(${plugin}): no file ${file}")
    endif()
    list(APPEND files ${file})
  endforeach()
  # The list travels as one argument of the runner.
  string(REPLACE ";" "|" files "${files}")
  get_filename_component(stem ${script} NAME_WE)

  set(locales ${ARG_LOCALE})
  if(NOT locales)
    set(locales "-")
  endif()
  list(LENGTH locales locale_count)
  foreach(locale ${locales})
    set(name ${plugin}-${stem})
    if(locale_count GREATER 1)
      string(APPEND name -${locale})
    endif()
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DKESTRUM=$<TARGET_FILE:KestrumSDK::kestrum>
              -DMODULE=$<TARGET_FILE:${plugin}> -DSCRIPT=${script} -DLOCALE=${locale}
              -DFILES=${files} -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}.run
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KestrumRunScenario.cmake)
  endforeach()
endfunction()
