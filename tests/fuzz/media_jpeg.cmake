palix_fuzz(media_jpeg ${CMAKE_CURRENT_LIST_DIR}/media_jpeg.cpp LIBS media)
