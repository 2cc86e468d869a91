# kestrum_check_headers_alone(<name> ROOT <include-root> HEADERS <file-or-glob>... LINK <target>...)
#
# Every header named must compile on its own, included as its path below ROOT, with nothing
# but what the LINK targets give: whoever includes a header first must not need another one
# before it. Builds an object library <name> of one generated source per header; globs are
# expanded again when a header is added.
function(kestrum_check_headers_alone name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ROOT" "HEADERS;LINK")
  if(NOT ARG_ROOT OR NOT ARG_HEADERS)
    message(FATAL_ERROR "kestrum_check_headers_alone(${name}): ROOT and HEADERS are needed")
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${ARG_HEADERS})
  if(NOT headers)
    message(FATAL_ERROR "kestrum_check_headers_alone(${name}): no header matches ${ARG_HEADERS}")
  endif()
  set(checks)
  foreach(header ${headers})
    file(RELATIVE_PATH included ${ARG_ROOT} ${header})
    string(MAKE_C_IDENTIFIER ${included} stem)
    set(check ${CMAKE_CURRENT_BINARY_DIR}/${name}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include <${included}>\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${name} OBJECT ${checks})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
