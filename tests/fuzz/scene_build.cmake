# VRML text through the whole renderer: read, scan, build into the headless
# engine kit, one frame drawn, released.
palix_fuzz(scene_build ${CMAKE_CURRENT_LIST_DIR}/scene_build.cpp LIBS scene palixhost)
target_sources(scene_build PRIVATE ${PROJECT_SOURCE_DIR}/tests/scene/host/SceneHost.cpp)
target_include_directories(scene_build PRIVATE ${PROJECT_SOURCE_DIR}/tests/scene/host)
target_compile_definitions(scene_build PRIVATE PALIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
