# VRML text through the scene scan, the build pass and one frame of the
# headless engine kit.
palix_fuzz(scene_build ${CMAKE_CURRENT_LIST_DIR}/scene_build.cpp LIBS scene)
