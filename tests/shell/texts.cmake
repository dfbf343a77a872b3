# Text tables, message boxes, error-code texts and the operation history.
varomek_test(shell_texts_tests LABEL shell
  SOURCES TextsTest.cpp
  LIBS varomek_shell)
varomek_test(shell_texts_widget_tests LABEL shell GUI
  SOURCES TextsWidgetTest.cpp
  LIBS varomek_shell_ui)
