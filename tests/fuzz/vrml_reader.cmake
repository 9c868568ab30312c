# The VRML reader over arbitrary text: read, write the tree, release it.
palix_fuzz(vrml_reader ${CMAKE_CURRENT_LIST_DIR}/vrml_reader.cpp LIBS vrml)
