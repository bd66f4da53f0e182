# brusk_library(<folder> [DEPS ...])
# Builds the folder's *.cpp into one static library named after the folder,
# its tests/*.cpp into <folder>-tests (labelled with the folder), and its
# bench/*.cpp into <folder>-bench (built, never run by CI). SERIAL runs the
# folder's tests alone: for window tests that drive the X pointer, which every
# window on the shared test display can take.
function(brusk_library name)
  cmake_parse_arguments(ARG "SERIAL" "" "DEPS;TEST_DEPS" ${ARGN})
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
    set(serial FALSE)
    if(ARG_SERIAL)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${name}-tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
      PROPERTIES LABELS ${name} RUN_SERIAL ${serial}
      DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  if(benches)
    add_executable(${name}-bench ${benches})
    target_link_libraries(${name}-bench PRIVATE ${name} benchmark::benchmark_main)
  endif()
endfunction()
