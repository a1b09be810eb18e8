tolvane_fuzz(nomogram_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nomogram_answer.cpp
  LIBS tolvane_flowsheet_model)
