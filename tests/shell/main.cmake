# Main window: its decisions, then the window offscreen.
varomek_test(test_shell_main_logic LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainMenuModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StatusTickTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CollectionTickTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FormsIniTest.cpp
  LIBS varomek_shell)
varomek_test(test_shell_main_window LABEL shell GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeMainHost.h
  LIBS varomek_shell_ui)
