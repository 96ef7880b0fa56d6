# The link options of a fully static zebsh, where the toolchain has the pieces for one.
#
# A plain -static starts the program with crtbeginT.o, which registers the whole .eh_frame at
# start; the first exception thrown then has the unwinder sort every frame description of the
# program (millions of instructions, and every page of .eh_frame touched). The start files of a
# dynamic program are taken instead (crtbegin.o registers nothing) and the linker writes the
# sorted table of .eh_frame_hdr, which the unwinder then searches as it does in any dynamic
# program. The options go before the program's objects, the tail after its libraries.
#
# zebsh_static_program_options(OPTIONS TAIL LINKER_OPTIONS) sets both empty when a piece is
# missing or a program linked so (with the linker options the program has besides) cannot throw
# and catch: the caller then keeps the shared C library.
function(zebsh_static_program_options options_var tail_var linker_options)
  set(${options_var} "" PARENT_SCOPE)
  set(${tail_var} "" PARENT_SCOPE)
  foreach(piece crt1.o crti.o crtbegin.o crtend.o crtn.o libc.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${piece}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    # The compiler names the file as given when it has none.
    if(failed OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(STATUS "zebsh: no ${piece} for a static program; the C library stays shared")
      return()
    endif()
    string(MAKE_C_IDENTIFIER ${piece} name)
    set(${name} "${path}")
  endforeach()
  set(options -static -nostartfiles -Wl,--eh-frame-hdr ${crt1_o} ${crti_o} ${crtbegin_o})
  set(tail ${crtend_o} ${crtn_o})

  include(CheckCXXSourceRuns)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${options} ${linker_options})
  set(CMAKE_REQUIRED_LIBRARIES ${tail})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_runs([[
    #include <string>
    struct Ended { int code; };
    static void end(int code) { throw Ended{code}; }
    int main(int argc, char**) {
      std::string text(argc + 40, 'x');
      try { end(static_cast<int>(text.size()) - 41); } catch (const Ended& ended) { return ended.code; }
      return 1;
    }]] ZEBSH_STATIC_PROGRAM_RUNS)
  if(NOT ZEBSH_STATIC_PROGRAM_RUNS)
    message(STATUS "zebsh: a static program does not link or run here; the C library stays shared")
    return()
  endif()
  set(${options_var} ${options} PARENT_SCOPE)
  set(${tail_var} ${tail} PARENT_SCOPE)
endfunction()
