# The functions everyday runs execute (cmake/link_order.txt, written by cmake/link_order.sh) are
# placed side by side at the front of the program. The kernel maps a program's pages around each
# page a run touches, so code spread over the whole program makes most of it resident; gathered,
# a run's code takes a few hundred KiB and fewer faults. Needs lld, which orders by symbol; the
# code is compiled a function to a section so that each can be moved on its own.
#
# zebsh_link_order_options(OPTIONS) sets the link options, or nothing where lld cannot link.
function(zebsh_link_order_options options_var)
  set(${options_var} "" PARENT_SCOPE)
  set(order "${CMAKE_SOURCE_DIR}/cmake/link_order.txt")
  # A name the program no longer has is passed over: a stale list costs memory, not the build.
  set(options -fuse-ld=lld "-Wl,--symbol-ordering-file=${order}" -Wl,--no-warn-symbol-ordering)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${options})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" ZEBSH_LINKS_IN_ORDER)
  if(NOT ZEBSH_LINKS_IN_ORDER)
    message(STATUS "zebsh: lld does not link here; the program's functions stay in the order of its files")
    return()
  endif()
  set(${options_var} ${options} PARENT_SCOPE)
endfunction()
