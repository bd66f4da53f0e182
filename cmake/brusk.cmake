# Fuzz builds (scripts/fuzz configures build-fuzz with -DBRUSK_FUZZ=ON): every
# program is built with the address and undefined-behaviour sanitizers, our
# libraries report their edges and compared constants to the fuzz driver
# (tools/fuzz-driver), and each <folder>/fuzz/<target>.cpp becomes the program
# fuzz-<target> in build-fuzz/fuzz. The normal build has none of this.
option(BRUSK_FUZZ "Build the fuzz targets with sanitizers (scripts/fuzz)" OFF)
if(BRUSK_FUZZ)
  # The sanitizers' checks make g++'s uninitialised-use analysis report
  # false alarms; the normal build keeps the warning.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
  set(BRUSK_FUZZ_COVERAGE -fsanitize-coverage=trace-pc,trace-cmp)
  # The callbacks of the instrumented code, linked wherever it goes.
  add_library(brusk-fuzz-coverage STATIC ${PROJECT_SOURCE_DIR}/tools/fuzz-driver/coverage.cpp)
  target_include_directories(brusk-fuzz-coverage PUBLIC ${PROJECT_SOURCE_DIR})
  add_library(brusk-fuzz-driver STATIC ${PROJECT_SOURCE_DIR}/tools/fuzz-driver/driver.cpp)
  target_link_libraries(brusk-fuzz-driver PUBLIC brusk-fuzz-coverage)
endif()

# brusk_fuzz_targets(<library> <sources...> [DEPS ...]): one fuzz program per
# source over the library (fuzz builds only).
function(brusk_fuzz_targets library)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT BRUSK_FUZZ)
    return()
  endif()
  target_compile_options(${library} PRIVATE ${BRUSK_FUZZ_COVERAGE})
  target_link_libraries(${library} PUBLIC brusk-fuzz-coverage)
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(target ${source} NAME_WE)
    add_executable(fuzz-${target} ${source})
    target_compile_options(fuzz-${target} PRIVATE ${BRUSK_FUZZ_COVERAGE})
    target_link_libraries(fuzz-${target} PRIVATE ${library} ${ARG_DEPS} brusk-fuzz-driver)
    set_target_properties(fuzz-${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endfunction()

# brusk_test_program(<target>): how test programs are compiled.
# - Line tables only (-g1): a failing test's backtrace still names files and
#   lines, and a test file compiles in a quarter to a third less CPU time
#   than with full debug information. The launcher, its libraries and the
#   tools keep theirs: crash records and profiling read them.
# - Four test files to a compile (a unity build): the headers they share
#   (GoogleTest, the library's own) are read once for the four, about 40%
#   less CPU time over the whole suite. The files of one program are thus
#   compiled together, so their file-local helpers need names of their own
#   (two `Fixture`s or two `sheet_of`s in one program do not compile). g++
#   takes the included files for headers and would warn at each test whose
#   fixture is file-local.
# - Release builds with g++ 12 leave out -Wrestrict: its optimiser takes
#   std::string's insert and replace (a literal + a string, a one-letter
#   assign) for copies that may overlap themselves (GCC bugs 105329 and
#   105651), and which of the many such lines in the tests it reaches
#   depends on which four files share a compile. The sites found are
#   written so it sees none; the launcher and its libraries keep the
#   warning.
function(brusk_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
    $<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
endfunction()

# brusk_library(<folder> [DEPS ...])
# Builds the folder's *.cpp into one static library named after the folder,
# its tests/*.cpp into <folder>-tests (labelled with the folder), and its
# bench/*.cpp into <folder>-bench (built, never run by CI), and in a fuzz
# build its fuzz/*.cpp into fuzz programs (FUZZ_DEPS for what they need
# besides the library). SERIAL runs the
# folder's tests alone: for window tests that drive the X pointer, which every
# window on the shared test display can take. SERIAL_TESTS (a test filter)
# runs only the tests it names alone: for tests that count a window's frames,
# which another test's window on the shared display can wake.
function(brusk_library name)
  cmake_parse_arguments(ARG "SERIAL" "SERIAL_TESTS" "DEPS;TEST_DEPS;FUZZ_DEPS" ${ARGN})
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
    brusk_test_program(${name}-tests)
    target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest_main GTest::gmock)
    set(serial FALSE)
    if(ARG_SERIAL)
      set(serial TRUE)
    endif()
    if(ARG_SERIAL_TESTS AND NOT ARG_SERIAL)
      gtest_discover_tests(${name}-tests
        TEST_FILTER "-${ARG_SERIAL_TESTS}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        PROPERTIES LABELS ${name} TIMEOUT 300
        DISCOVERY_TIMEOUT 60)
      gtest_discover_tests(${name}-tests
        TEST_FILTER "${ARG_SERIAL_TESTS}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        PROPERTIES LABELS ${name} RUN_SERIAL TRUE TIMEOUT 300
        DISCOVERY_TIMEOUT 60)
    else()
      gtest_discover_tests(${name}-tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        PROPERTIES LABELS ${name} RUN_SERIAL ${serial} TIMEOUT 300
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()

  if(BRUSK_FUZZ AND sources)
    file(GLOB fuzzers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp")
    if(fuzzers)
      brusk_fuzz_targets(${name} ${fuzzers} DEPS ${ARG_FUZZ_DEPS})
    else()
      # Still instrumented: other folders' targets reach into it.
      target_compile_options(${name} PRIVATE ${BRUSK_FUZZ_COVERAGE})
      target_link_libraries(${name} PUBLIC brusk-fuzz-coverage)
    endif()
  endif()

  file(GLOB benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  if(benches)
    add_executable(${name}-bench ${benches})
    target_link_libraries(${name}-bench PRIVATE ${name} benchmark::benchmark_main)
  endif()
endfunction()
