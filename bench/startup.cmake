# Start to first paint: Tolvane's splash against a minimal window, each its own program. They
# are no benchmarks themselves (no bench_ prefix): bench_startup starts them, with a demo site
# (whose support library comes from tests/) for Tolvane to sign on to.
if(TARGET mondrel-sim)
  tolvane_bench(startup LIBS tolvane_bench_support tolvane_test_demo_site Qt6::Core)
  add_executable(startup_tolvane startup/tolvane_start.cpp)
  target_link_libraries(startup_tolvane PRIVATE tolvane_program)
  tolvane_version_block(startup_tolvane)
  add_executable(startup_window startup/minimal_window.cpp)
  target_link_libraries(startup_window PRIVATE Qt6::Widgets)
  add_dependencies(bench_startup startup_tolvane startup_window)
endif()
