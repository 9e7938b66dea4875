# Compiling all the shared Spin programs, children and all, from their files.
virk_add_benchmark(spinc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spinc_bench.cpp LIBS virk_spinc)
target_compile_definitions(spinc_bench PRIVATE VIRK_SPIN_PROGRAMS_DIR="${PROJECT_SOURCE_DIR}/../shared/spin-programs")
