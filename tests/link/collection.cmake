# Result collection: decoding, ring and status on word arrays; the poll and the receive threads
# against the in-process emulator; the ring and status hand-off under four producers.
varomek_test(test_link_collection LABEL link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionDecodeTest.cpp
  LIBS varomek_link)
varomek_test(test_link_collection_emu LABEL link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionPollTest.cpp
  LIBS varomek_link varomek_emulator)
varomek_test(test_link_receive LABEL link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReceiveThreadTest.cpp
  LIBS varomek_link varomek_emulator)
varomek_test(test_link_collection_stress LABEL link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionStressTest.cpp
  LIBS varomek_link)
