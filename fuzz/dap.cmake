# Frames from the editor into the protocol layer and the adapter, on a launched session.
virk_add_fuzzer(fuzz_dap SOURCE ${CMAKE_CURRENT_LIST_DIR}/dap_fuzz.cpp LIBS virk_dap virk_headless virk_test_kernel)
