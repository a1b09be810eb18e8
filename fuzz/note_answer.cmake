tolvane_fuzz(note_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/note_answer.cpp
  LIBS tolvane_notes)
