# The packed VS Code extension holds what an editor needs and nothing of the build:
#   cmake -DVSIX=FILE -P check_vsix.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${VSIX} OUTPUT_VARIABLE entries RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${VSIX}")
endif()
foreach(entry extension/package.json extension/README.md extension/LICENSE.txt extension/virk-dap
              extension/language-configuration.json extension/syntaxes/spin.tmLanguage.json)
  string(FIND "${entries}" "${entry}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${VSIX} lacks ${entry}:\n${entries}")
  endif()
endforeach()
string(FIND "${entries}" "node_modules" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "${VSIX} holds node_modules:\n${entries}")
endif()
