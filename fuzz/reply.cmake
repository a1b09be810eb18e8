tolvane_fuzz(reply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reply.cpp LIBS tolvane_wire)
