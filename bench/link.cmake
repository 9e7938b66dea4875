# DumpCog against the kernel double on a pty, answering at the speed of a real 115200-baud 8N2 line.
virk_add_benchmark(link_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp LIBS virk_headless virk_serial virk_test_kernel)
