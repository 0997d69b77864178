# Our own targets build with warnings as errors; third-party headers come in as system includes.
function(z102_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -Wswitch-enum -Wformat=2
    # GCC 12 reports string concatenation as overlapping memcpy at -O3, and null dereferences
    # inside the standard library's inlined streams and vectors (known false positives).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-null-dereference>)
endfunction()
