# Helpers shared by the subsystem folders.
#
# orv_add_folder(<name> [DEPS libs...] [UI_DEPS libs...])
#   Builds the static library orv_<name> from the folder's *.cpp (not ui/), linked
#   to DEPS, and, when the folder has a ui/ subfolder and the UI is built,
#   orv_<name>_ui from ui/*.cpp, linked to orv_<name>, Qt Widgets and UI_DEPS.
function(orv_add_folder name)
    cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(orv_${name} STATIC ${_src})
    target_include_directories(orv_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(orv_${name} PUBLIC ${ARG_DEPS})
    endif()
    file(GLOB _uisrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
    if(_uisrc AND ORV_BUILD_UI)
        add_library(orv_${name}_ui STATIC ${_uisrc})
        set_target_properties(orv_${name}_ui PROPERTIES AUTOMOC ON)
        target_link_libraries(orv_${name}_ui PUBLIC orv_${name} Qt6::Widgets Qt6::PrintSupport Qt6::Svg ${ARG_UI_DEPS})
    endif()
endfunction()

# orv_add_test_suite(<target> SOURCES files... LIBS libs...)
#   One GoogleTest executable, its cases discovered into CTest. Widget tests run
#   on Qt's offscreen platform and every test runs in the "C" locale.
function(orv_add_test_suite target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/private_tmp.cpp)
    if(ORV_BUILD_UI)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if("orv_models" IN_LIST ARG_LIBS)
        # Parameter panels built by the tests lay out their rows as the program does.
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/row_layouts.cpp)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    # The environment goes through a launcher because gtest_discover_tests flattens a
    # list given as a test property: only its first variable would reach the tests.
    set(_env QT_QPA_PLATFORM=offscreen LC_ALL=C ORV_SOURCE_DIR=${PROJECT_SOURCE_DIR})
    if(ORV_SANITIZE)
        # The system's font library keeps a few bytes for the life of the process.
        list(APPEND _env LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp)
    endif()
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${_env}")
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DISCOVERY_TIMEOUT 60)
endfunction()
