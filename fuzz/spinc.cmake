# Malformed sources into the Spin compiler: no crash, no hang.
virk_add_fuzzer(fuzz_spinc SOURCE ${CMAKE_CURRENT_LIST_DIR}/spinc_fuzz.cpp LIBS virk_spinc)
