# The record load in the main window against mondrel-sim; the demo site's support library comes
# from tests/.
if(TARGET mondrel-sim)
  tolvane_bench(load
    LIBS tolvane_bench_support tolvane_flowsheet tolvane_test_demo_site
         tolvane_server_test_support tolvane_broker_test_support Qt6::Widgets Qt6::Charts)
endif()
