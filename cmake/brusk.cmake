# brusk_library(<folder> [DEPS ...])
# Builds the folder's *.cpp into one static library named after the folder,
# its tests/*.cpp into <folder>-tests (labelled with the folder), and its
# bench/*.cpp into <folder>-bench (built, never run by CI).
function(brusk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.S")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(tests)
    add_executable(${name}-tests ${tests})
    target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name}-tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
      PROPERTIES LABELS ${name}
      DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  if(benches)
    add_executable(${name}-bench ${benches})
    target_link_libraries(${name}-bench PRIVATE ${name} benchmark::benchmark_main)
  endif()
endfunction()
