# The demo site's support library is defined later, in tests/, whenever mondrel-sim is built.
if(TARGET mondrel-sim)
  tolvane_bench(attack LIBS tolvane_test_demo_site tolvane_server_test_support Qt6::Core)
endif()
