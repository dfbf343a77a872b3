# Precompiled headers, one set per kind of target: logic (Qt Core), windows (Qt Widgets), tests
# and window tests (gtest beside them). Each set is built once, by a small target of its own, and
# every target of that kind reuses it; that is sound because a kind decides the flags (the same
# Qt modules, the same gtest definitions). VAROMEK_PCH=OFF builds without them.
option(VAROMEK_PCH "Build with precompiled headers" ON)

set(VAROMEK_PCH_LOGIC
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <string> <thread> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QList> <QObject> <QString> <QStringList> <QThread> <QVector>)
set(VAROMEK_PCH_UI ${VAROMEK_PCH_LOGIC}
  <QAction> <QApplication> <QBoxLayout> <QCheckBox> <QComboBox> <QDialog> <QEvent> <QFileDialog>
  <QGroupBox> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMainWindow> <QMenu>
  <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QStatusBar> <QStyledItemDelegate>
  <QTableWidget> <QTimer> <QWidget>)
set(VAROMEK_PCH_TEST_EXTRA <gtest/gtest.h> <QProcess> <QTemporaryDir>)

# ccache keeps working with precompiled headers: it is told to ignore the definitions and times a
# header's compiled form cannot show, and GCC names the compiled header in its preprocessed output.
if(VAROMEK_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()
endif()
# Clang writes the time into a compiled header; without it, equal headers give equal files.
if(VAROMEK_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# varomek_pch_donor(name HEADERS ... LIBS ...): the target that builds the set of varomek_pch_<kind>.
function(varomek_pch_donor name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT VAROMEK_PCH)
    return()
  endif()
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/PchDonor.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  string(REGEX REPLACE "^varomek_pch_" "" kind ${name})
  varomek_kind_options(${name} ${kind})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# The flags a kind adds to the build's own: the logic kind carries the fuzz targets' coverage
# marks (VAROMEK_FUZZ); the test kinds compile the tests' own sources with -O1 in the optimised
# builds (about 40 % less compile time for gtest's macros; the code under test keeps its -O2).
function(varomek_kind_options target kind)
  if(VAROMEK_FUZZ AND kind STREQUAL "logic")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(kind MATCHES "^test")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  endif()
endfunction()

# varomek_target_kind(target kind): the flags and the precompiled headers of a kind of target;
# kind is logic, ui, test or test_gui. The flags of a kind stay one set.
function(varomek_target_kind target kind)
  varomek_kind_options(${target} ${kind})
  if(VAROMEK_PCH)
    target_precompile_headers(${target} REUSE_FROM varomek_pch_${kind})
  endif()
endfunction()

varomek_pch_donor(varomek_pch_logic HEADERS ${VAROMEK_PCH_LOGIC} LIBS Qt6::Core)
varomek_pch_donor(varomek_pch_ui HEADERS ${VAROMEK_PCH_UI}
  LIBS Qt6::Widgets Qt6::PrintSupport QCustomPlotQt6::QCustomPlotQt6)
