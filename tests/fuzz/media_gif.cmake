palix_fuzz(media_gif ${CMAKE_CURRENT_LIST_DIR}/media_gif.cpp LIBS media)
