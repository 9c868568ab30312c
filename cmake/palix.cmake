# palix_library(NAME [SHARED|STATIC] [DIRS dir...] [DEPS lib...])
# Makes a library from every .cpp/.c under src/ (or the folder itself) of the
# current source folder; an INTERFACE library when there are no sources yet,
# so other folders can link it before it has code. Headers are public under
# include/ when that exists, else the folder itself.
function(palix_library name)
  cmake_parse_arguments(PL "SHARED;STATIC" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(APPEND srcs ${PL_SOURCES})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set(inc ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    set(inc ${CMAKE_CURRENT_SOURCE_DIR}/..)
  endif()
  if(srcs)
    if(PL_SHARED)
      add_library(${name} SHARED ${srcs})
    else()
      add_library(${name} STATIC ${srcs})
      # A static library ends up inside the module (and the tests): only
      # what is marked for export leaves it, so the module's own calls and
      # tables bind inside it when it loads, not through a lookup each.
      set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_include_directories(${name} PUBLIC ${inc})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endif()
    if(PL_DEPS)
      target_link_libraries(${name} PUBLIC ${PL_DEPS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${inc})
    if(PL_DEPS)
      target_link_libraries(${name} INTERFACE ${PL_DEPS})
    endif()
  endif()
endfunction()

# palix_test(NAME [TIMEOUT seconds] LIBS lib...) : one GoogleTest binary from
# every .cpp of the current tests folder, registered with ctest test by test,
# each test labelled with the binary's name (ctest -L picks binaries); TIMEOUT
# overrides ctest's default limit for tests that run palix over many worlds.
function(palix_test name)
  cmake_parse_arguments(PT "" "TIMEOUT" "LIBS" ${ARGN})
  set(timeout)
  if(PT_TIMEOUT)
    set(timeout TIMEOUT ${PT_TIMEOUT})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE PALIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(PALIX_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM palix_test_headers)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "PALIX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" LABELS ${name} ${timeout})
endfunction()
