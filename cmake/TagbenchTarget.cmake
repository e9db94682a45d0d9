# Shared target settings: our own code is warning-free.
function(tagbench_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Headers that nearly every file parses, compiled once per library (TAGBENCH_PCH). Only system
# headers: ours stay out, so that a file that forgets one of ours still fails to build. The
# clang fuzz build and a configure with -DTAGBENCH_PCH=OFF build without them, which keeps a
# missing system include visible there.
set(TAGBENCH_CORE_HEADERS <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList>
    <functional> <memory> <optional> <qcoro/qcorotask.h>)
set(TAGBENCH_WIDGETS_HEADERS ${TAGBENCH_CORE_HEADERS} <QBoxLayout> <QDialog> <QLabel> <QPainter>
    <QPushButton> <QWidget>)
set(TAGBENCH_TEST_HEADERS ${TAGBENCH_CORE_HEADERS} <QSignalSpy> <QTest> <gmock/gmock.h>
    <gtest/gtest.h>)

# tagbench_precompile(<target> <headers>... | REUSE_FROM <target>)
function(tagbench_precompile target)
  if(TAGBENCH_PCH)
    target_precompile_headers(${target} ${ARGN})
  endif()
endfunction()

# A library made of every source below the calling folder. New files are picked up at the next
# build without editing this list.
function(tagbench_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;HEADERS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  tagbench_strict(${target})
  if(NOT ARG_HEADERS)
    set(ARG_HEADERS ${TAGBENCH_CORE_HEADERS})
  endif()
  tagbench_precompile(${target} PRIVATE ${ARG_HEADERS})
endfunction()
