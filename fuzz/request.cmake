tolvane_fuzz(request SOURCES request.cpp LIBS tolvane_server)
