# Finds the OpenCV modules named in OpenCVModules_FIND_COMPONENTS and gives each one as
# the imported target opencv_<module>, with OpenCV's headers.
#
# On Linux they come from Debian's per-module -dev packages (libopencv-core-dev, ...),
# which ship the headers and the libraries but not OpenCV's CMake config or its
# pkg-config file: those are only in libopencv-dev, which drags in every other module and
# its codecs. So the libraries are looked up one by one here, and a machine that happens
# to have libopencv-dev installed builds exactly as one that has not.
#
# The Windows build links the static modules that scripts/build-windows-deps builds;
# their config, installed with them, knows the private libraries each one needs (zlib,
# the threads), so it is used there.
if(WIN32)
  find_package(OpenCV 4 REQUIRED CONFIG COMPONENTS ${OpenCVModules_FIND_COMPONENTS})
  set(OpenCVModules_FOUND TRUE)
  return()
endif()

find_path(OpenCVModules_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(required_variables OpenCVModules_INCLUDE_DIR)
foreach(module IN LISTS OpenCVModules_FIND_COMPONENTS)
  find_library(OpenCVModules_${module}_LIBRARY opencv_${module})
  list(APPEND required_variables OpenCVModules_${module}_LIBRARY)
endforeach()
if(OpenCVModules_INCLUDE_DIR AND EXISTS ${OpenCVModules_INCLUDE_DIR}/opencv2/core/version.hpp)
  file(STRINGS ${OpenCVModules_INCLUDE_DIR}/opencv2/core/version.hpp version_lines
    REGEX "#define CV_VERSION_(MAJOR|MINOR|REVISION) ")
  foreach(part MAJOR MINOR REVISION)
    string(REGEX REPLACE ".*#define CV_VERSION_${part} +([0-9]+).*" "\\1" OpenCV_${part} "${version_lines}")
  endforeach()
  set(OpenCVModules_VERSION ${OpenCV_MAJOR}.${OpenCV_MINOR}.${OpenCV_REVISION})
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules REQUIRED_VARS ${required_variables}
  VERSION_VAR OpenCVModules_VERSION)

if(OpenCVModules_FOUND)
  foreach(module IN LISTS OpenCVModules_FIND_COMPONENTS)
    if(NOT TARGET opencv_${module})
      add_library(opencv_${module} SHARED IMPORTED)
      set_target_properties(opencv_${module} PROPERTIES
        IMPORTED_LOCATION ${OpenCVModules_${module}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${OpenCVModules_INCLUDE_DIR})
    endif()
  endforeach()
endif()
