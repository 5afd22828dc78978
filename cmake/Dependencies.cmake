# Every outside library, found once for the whole tree.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network DBus Concurrent OpenGL OpenGLWidgets Xml Test)
find_package(SQLite3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs dnn)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
# libzip's CMake config is broken without its tools installed; pkg-config is not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
# ICU: the locale data of unit and relative-time texts.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)

add_library(corvane_opencv INTERFACE)
target_include_directories(corvane_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(corvane_opencv INTERFACE ${OpenCV_LIBS})

# Debian's python3 is the one that imports python3-onnx; another may come first on PATH.
find_program(CORVANE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT CORVANE_PYTHON3)
  find_program(CORVANE_PYTHON3 python3 REQUIRED)
endif()
find_program(CORVANE_FFMPEG ffmpeg REQUIRED)
find_program(CORVANE_FFPROBE ffprobe REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/OnnxRuntime.cmake)
