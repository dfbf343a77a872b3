# Text tables (language, messages, error codes) and the operation history.
list(APPEND SHELL_SOURCES
  Language.cpp Language.h
  Msge.cpp Msge.h
  OperationHistory.h
  SystemDataTexts.cpp)
list(APPEND SHELL_UI_SOURCES
  LanguageApply.cpp LanguageApply.h
  WidgetMessageBox.cpp WidgetMessageBox.h
  SystemDataTextsUi.cpp)
