# Run after a plug-in module is linked: the module must export GetPlugIn and nothing else, as
# the host looks for that one entry and a second exported symbol could bind to another module's.
#   cmake -DMODULE=<file> -DNM=<nm> -P KestrumCheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MODULE}: cannot list its exported symbols: ${problem}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(entry FALSE)
set(others)
foreach(line ${lines})
  # "<address> <type> <name>"; absolute symbols name version nodes, not code.
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ ]+)$")
    if(CMAKE_MATCH_1 STREQUAL "A")
      continue()
    elseif(CMAKE_MATCH_2 STREQUAL "GetPlugIn")
      set(entry TRUE)
    else()
      list(APPEND others ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
get_filename_component(name ${MODULE} NAME)
if(NOT entry)
  message(FATAL_ERROR "${name} exports no GetPlugIn, the entry the host loads a plug-in by: "
                      "write KESTRUM_PLUGIN_ENTRY(yourPlugInObject) in one of its sources "
                      "(from <kestrum/PlugIn.h>)")
endif()
if(others)
  list(LENGTH others count)
  list(SUBLIST others 0 5 shown)
  string(REPLACE ";" ", " shown "${shown}")
  message(FATAL_ERROR "${name} exports ${count} symbol(s) besides GetPlugIn (${shown}): a "
                      "plug-in exports its entry alone; keep the default version script, or "
                      "give yours only \"global: GetPlugIn; local: *;\"")
endif()
