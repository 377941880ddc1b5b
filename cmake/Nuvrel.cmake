# Shared settings of every target of the project.
function(nuvrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# nuvrel_library(<name> SOURCES ... DEPENDS ...): one folder, one library.
function(nuvrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    nuvrel_warnings(${name})
endfunction()

# nuvrel_test(<name> SOURCES ... DEPENDS ... [LABELS ...]): a GoogleTest program registered with CTest.
# Tests run with the offscreen platform and the test configuration folder.
function(nuvrel_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        NUVREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NUVREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    nuvrel_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        LABELS "${ARG_LABELS}" TIMEOUT 600)
endfunction()
