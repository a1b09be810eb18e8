# mondrel-sim under 1, 10 and 50 clients; the demo site's support library comes from tests/.
if(TARGET mondrel-sim)
  tolvane_bench(server_scale
    LIBS tolvane_bench_support tolvane_test_demo_site tolvane_server_test_support Qt6::Core)
endif()
