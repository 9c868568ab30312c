palix_fuzz(kernel_lz ${CMAKE_CURRENT_LIST_DIR}/kernel_lz.cpp LIBS win32)
