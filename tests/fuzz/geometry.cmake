palix_fuzz(geometry ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp LIBS scene)
