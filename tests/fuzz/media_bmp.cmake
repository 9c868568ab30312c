palix_fuzz(media_bmp ${CMAKE_CURRENT_LIST_DIR}/media_bmp.cpp LIBS media)
