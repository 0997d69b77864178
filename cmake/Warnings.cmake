# Our own targets build with warnings as errors; third-party headers come in as system includes.
function(z102_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -Wswitch-enum -Wformat=2
    # GCC 12 reports string concatenation as overlapping memcpy at -O3 (a known false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()
