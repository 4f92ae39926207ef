# The Windows (MinGW-w64) build's libraries under the same target names as the Linux build, so that
# the libraries' own CMake files need not branch: ICU, libsodium, FreeType, Brotli and GoogleTest from
# the sysroot of scripts/windows-sysroot, zlib from Debian's libz-mingw-w64-dev, and the header-only
# libraries from their Debian packages.
if(NOT VELVARO_WINDOWS_SYSROOT OR NOT EXISTS "${VELVARO_WINDOWS_SYSROOT}/.complete")
  message(FATAL_ERROR "VELVARO_WINDOWS_SYSROOT must name a sysroot made by scripts/windows-sysroot "
                      "(scripts/build-windows passes it)")
endif()
set(_sysroot "${VELVARO_WINDOWS_SYSROOT}")
find_package(Threads REQUIRED)

# velvaro_windows_library(<target> INCLUDE <dir> LIBS <static libraries>... [DEFINES ...] [LINK ...])
function(velvaro_windows_library target)
  cmake_parse_arguments(arg "" "INCLUDE" "LIBS;DEFINES;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(paths)
  foreach(name IN LISTS arg_LIBS)
    set(path "${_sysroot}/lib/${name}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${target}: ${path} is missing from the sysroot")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${paths};${arg_LINK}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

# ICU's static MinGW libraries carry an "s" (libsicu*.a). Its install leaves the real data library
# as bin/sicudt.a; lib/libsicudt.a is the empty stub. The data goes last.
velvaro_windows_library(PkgConfig::ICU INCLUDE "${_sysroot}/include"
  LIBS libsicuin.a libsicuuc.a ../bin/sicudt.a DEFINES U_STATIC_IMPLEMENTATION LINK advapi32)
velvaro_windows_library(PkgConfig::BROTLI INCLUDE "${_sysroot}/include"
  LIBS libbrotlidec-static.a libbrotlienc-static.a libbrotlicommon-static.a)
# FreeType's gzip module carries a copy of zlib with its symbols public, which clashes with the zlib
# the updater links. A copy of the library in the build folder keeps that copy to FreeType alone (the
# whole of it sits in one object, so FreeType's own calls still find it).
find_program(VELVARO_MINGW_OBJCOPY NAMES x86_64-w64-mingw32-objcopy REQUIRED)
set(_freetype "${CMAKE_BINARY_DIR}/freetype-local/libfreetype.a")
if(NOT EXISTS "${_freetype}" OR "${_sysroot}/lib/libfreetype.a" IS_NEWER_THAN "${_freetype}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/freetype-local")
  set(_zlib_names crc32_combine crc32_combine64 crc32_combine_gen crc32_combine_gen64 crc32_combine_op crc32_z
      get_crc_table inflateInit_ inflateResetKeep inflateSyncPoint inflateUndermine inflateValidate
      inflate_copyright inflate_fast inflate_table zError z_errmsg zcalloc zcfree zlibCompileFlags zlibVersion
      zmemcmp zmemcpy zmemzero inflate inflateEnd inflateInit2_ inflateReset inflateReset2 adler32 crc32)
  set(_localize)
  foreach(name IN LISTS _zlib_names)
    list(APPEND _localize --localize-symbol=${name})
  endforeach()
  execute_process(COMMAND "${VELVARO_MINGW_OBJCOPY}" ${_localize} "${_sysroot}/lib/libfreetype.a" "${_freetype}"
                  RESULT_VARIABLE _objcopy_result)
  if(NOT _objcopy_result EQUAL 0)
    message(FATAL_ERROR "could not make the build's copy of FreeType")
  endif()
endif()
add_library(PkgConfig::FREETYPE INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::FREETYPE PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_sysroot}/include/freetype2"
                                                     INTERFACE_LINK_LIBRARIES "${_freetype}")
# libsodium is built with the stack protector, whose runtime is libssp.
velvaro_windows_library(PkgConfig::SODIUM INCLUDE "${_sysroot}/include" LIBS libsodium.a
  DEFINES SODIUM_STATIC LINK ssp advapi32)

# zlib: Debian's MinGW build, static.
find_library(VELVARO_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(VELVARO_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
set(ZLIB_LIBRARY "${VELVARO_MINGW_ZLIB}" CACHE FILEPATH "zlib, static")  # what find_package(ZLIB) reports
set(ZLIB_INCLUDE_DIR "${VELVARO_MINGW_ZLIB_INCLUDE}" CACHE PATH "")
add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION "${VELVARO_MINGW_ZLIB}"
                                            INTERFACE_INCLUDE_DIRECTORIES "${VELVARO_MINGW_ZLIB_INCLUDE}")

# Header-only libraries from the Debian packages, through a folder that holds only them: adding
# /usr/include itself would put the Linux system headers in front of MinGW's.
set(_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_headers}")
foreach(entry nlohmann asio asio.hpp httplib.h)
  if(EXISTS "/usr/include/${entry}" AND NOT EXISTS "${_headers}/${entry}")
    file(CREATE_LINK "/usr/include/${entry}" "${_headers}/${entry}" SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS "${_headers}/nlohmann/json.hpp" OR NOT EXISTS "${_headers}/asio.hpp")
  message(FATAL_ERROR "nlohmann-json3-dev and libasio-dev are needed (scripts/install-deps)")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_headers}")
add_library(velvaro_asio INTERFACE)
target_include_directories(velvaro_asio SYSTEM INTERFACE "${_headers}")
target_compile_definitions(velvaro_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED _WIN32_WINNT=0x0A00)
target_link_libraries(velvaro_asio INTERFACE Threads::Threads ws2_32 mswsock)

if(VELVARO_BUILD_TESTS)
  find_package(GTest REQUIRED CONFIG PATHS "${_sysroot}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
