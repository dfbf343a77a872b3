include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)

# varomek_logic_library(name SOURCES ... LIBS ...): a subsystem's logic, Qt Core at most.
# A subsystem whose logic has no source of its own gets an interface library of the same name, so
# its UI library and tests link one name either way.
function(varomek_logic_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${A_LIBS})
    varomek_target_kind(${name} logic)
    varomek_check_logic_layout(${name} ${A_SOURCES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE Qt6::Core ${A_LIBS})
  endif()
endfunction()

# varomek_check_logic_layout(target sources...): the build fails when a logic file lies under ui/
# or includes a header that lives under some subsystem's ui/ folder.
function(varomek_check_logic_layout name)
  set(files)
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${abs})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layout-checked)
  string(REPLACE ";" "|" arg "${files}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC_ROOT=${CMAKE_SOURCE_DIR}/src "-DFILES=${arg}" -DLIBRARY=${name}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayout.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayout.cmake
    COMMENT "Checking that ${name} includes no window file" VERBATIM)
  add_custom_target(${name}_layout_check DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layout_check)
endfunction()

# varomek_ui_library(name SOURCES ... LIBS ...): a subsystem's windows, kept under its ui/ folder.
function(varomek_ui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ui)
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${A_LIBS})
  varomek_target_kind(${name} ui)
endfunction()

# varomek_test(name LABEL label SOURCES ... LIBS ... [GUI] [STARTS_PROGRAMS]): one gtest binary,
# every test registered with ctest under the subsystem's label. Every test binary runs with
# the loopback-only send policy and a QCoreApplication (QApplication with GUI). STARTS_PROGRAMS:
# its tests run the command-line tools, which ThreadSanitizer cannot follow into (QProcess).
function(varomek_test name)
  cmake_parse_arguments(A "GUI;STARTS_PROGRAMS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE varomek_testmain_gui)
    varomek_target_kind(${name} test_gui)
  else()
    target_link_libraries(${name} PRIVATE varomek_testmain)
    varomek_target_kind(${name} test)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # moc runs only for a test binary that declares a Qt object of its own.
  set(declares FALSE)
  foreach(src ${A_SOURCES})
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${src} text)
    if(text MATCHES "Q_OBJECT|Q_GADGET")
      set(declares TRUE)
    endif()
  endforeach()
  if(NOT declares)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  # Window tests live under ui/ and share the subsystem's test headers.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VAROMEK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VAROMEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${A_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
  # tests_<label> builds every test binary of a label, tests_<label>_core those without windows,
  # tests_<label>_tsan those of them that start no program (the sanitizer runs build only what
  # they run).
  set_property(GLOBAL APPEND PROPERTY VAROMEK_TESTS_${A_LABEL} ${name})
  if(NOT A_GUI)
    set_property(GLOBAL APPEND PROPERTY VAROMEK_CORE_TESTS_${A_LABEL} ${name})
    if(NOT A_STARTS_PROGRAMS)
      set_property(GLOBAL APPEND PROPERTY VAROMEK_TSAN_TESTS_${A_LABEL} ${name})
    endif()
  endif()
endfunction()

# varomek_bench(name SOURCES ... LIBS ...)
function(varomek_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} varomek_benchmain benchmark::benchmark)
  if(A_LIBS MATCHES "_ui(;|$)|varomek_app")
    varomek_target_kind(${name} ui)
  else()
    varomek_target_kind(${name} logic)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
