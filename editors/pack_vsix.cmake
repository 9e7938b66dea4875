# vsce package in STAGE into VSIX, failing on any warning it gives:
#   cmake -DNODE=... -DSTAGE=... -DVSIX=... -P pack_vsix.cmake
execute_process(COMMAND ${NODE} node_modules/@vscode/vsce/vsce package --out ${VSIX}
  WORKING_DIRECTORY ${STAGE} INPUT_FILE /dev/null OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed OR out MATCHES "WARNING")
  file(REMOVE ${VSIX})
  message(FATAL_ERROR "vsce package:\n${out}")
endif()
