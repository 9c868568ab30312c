palix_fuzz(media_archive ${CMAKE_CURRENT_LIST_DIR}/media_archive.cpp LIBS media)
