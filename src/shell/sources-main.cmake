# The main window: its decisions (logic) and the window itself.
list(APPEND SHELL_SOURCES
  MainMenuModel.h MainMenuModel.cpp
  FormsIni.h FormsIni.cpp
  StatusTick.h StatusTick.cpp
  CollectionTick.h CollectionTick.cpp
  CollectionSinks.h)
list(APPEND SHELL_UI_SOURCES
  MainHost.h
  WindowRegistry.h WindowRegistry.cpp
  VMKMasterMain.h VMKMasterMain.cpp
  VMKMasterCStartDisp.h VMKMasterCStartDisp.cpp)
