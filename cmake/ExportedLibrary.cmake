# SPDX-License-Identifier: Apache-2.0
# eurocall_exported_library(<target> <sources>...): a shared library of the core whose
# export table is exactly the functions its sources mark with their API macro.
# Everything is compiled with hidden visibility (the core too); on Linux the version
# script <target>.map beside the sources lists the exports, on Windows the .def file is
# the export table (names and ordinals): <target>.def, or <target>_x86.def for 32-bit.
# The DLL is <target>.dll, not lib<target>.dll, and needs no MinGW runtime DLL beside it.
# Built into bin/, beside the command-line host, which looks for it there.
function(eurocall_exported_library target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_link_libraries(${target} PRIVATE eurocall_core)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # __stdcall names are decorated (BSCall@40): the linker strips the suffix from the
      # export table, and the import library is remade so that it keeps the decorated
      # symbols a C host compiled against the header refers to, bound to the plain names.
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/boundary/DllMain.cpp ${dir}/${target}_x86.def)
      target_link_options(${target} PRIVATE "LINKER:--kill-at")
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${dir}/${target}_x86.def
                --dllname ${target}.dll --output-lib $<TARGET_LINKER_FILE:${target}>
        VERBATIM)
    else()
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/boundary/DllMain.cpp ${dir}/${target}.def)
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
  else()
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${dir}/${target}.map"
      "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/${target}.map)
  endif()
endfunction()
