# Runs one scenario of kestrum_add_plugin_test(): cmake -DKESTRUM=<shell> -DMODULE=<module.so>
# -DSCRIPT=<file.ks> -DLOCALE=<locale or -> -DFILES=<a|b|...> -DRUN_DIR=<folder> -P this file.
# Fails unless the shell succeeds and reports the reference ledger balanced.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${RUN_DIR})
file(MAKE_DIRECTORY ${RUN_DIR}/state)
if(FILES)
  string(REPLACE "|" ";" files "${FILES}")
  file(COPY ${files} DESTINATION ${RUN_DIR})
endif()
set(locale_option)
if(NOT LOCALE STREQUAL "-")
  set(locale_option --locale ${LOCALE})
endif()

# The session's own state (recovery copies, history) stays in the run's folder, and a leak
# names the stack that took each reference.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=KESTRUM_PLUGIN_PATH KESTRUM_RECOVERY=off
          KESTRUM_LEDGER=trace XDG_STATE_HOME=${RUN_DIR}/state
          ${KESTRUM} --no-default-plugins --plugin ${MODULE} ${locale_option} --script ${SCRIPT}
  WORKING_DIRECTORY ${RUN_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: kestrum ended with status ${status}")
endif()
if(NOT err MATCHES "(^|\n)ledger: 0 outstanding\n")
  message(FATAL_ERROR "${SCRIPT}: the session did not end with the reference ledger balanced")
endif()
