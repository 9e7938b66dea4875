# Bytes from the serial line into the exchanges and the report decoding.
virk_add_fuzzer(fuzz_link SOURCE ${CMAKE_CURRENT_LIST_DIR}/link_fuzz.cpp LIBS virk_headless virk_test_kernel)
