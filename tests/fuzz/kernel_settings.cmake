palix_fuzz(kernel_settings ${CMAKE_CURRENT_LIST_DIR}/kernel_settings.cpp LIBS win32)
