# V8 from Debian's libnode, unpacked into .deps/ by scripts/setup.
set(VARNEX_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Folder holding the unpacked libnode packages")
set(V8_INCLUDE_DIR "${VARNEX_DEPS_DIR}/usr/include/node")
set(V8_LIBRARY "${VARNEX_DEPS_DIR}/usr/lib/x86_64-linux-gnu/libnode.so.108")
if(NOT EXISTS "${V8_INCLUDE_DIR}/v8.h" OR NOT EXISTS "${V8_LIBRARY}")
  message(FATAL_ERROR "V8 not found in ${VARNEX_DEPS_DIR}: run scripts/setup")
endif()
add_library(v8 SHARED IMPORTED GLOBAL)
set_target_properties(v8 PROPERTIES
  IMPORTED_LOCATION "${V8_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${V8_INCLUDE_DIR}")
set(CMAKE_BUILD_RPATH "${VARNEX_DEPS_DIR}/usr/lib/x86_64-linux-gnu")
