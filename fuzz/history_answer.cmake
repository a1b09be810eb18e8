tolvane_fuzz(history_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/history_answer.cpp
  LIBS tolvane_flowsheet_model)
