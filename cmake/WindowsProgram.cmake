# The genuine Windows program, Vantorel.exe, from the same sources as the
# Linux build. platform/ gives it only the C runtime's random pair (the game's
# sequence on every build); USER32, GDI32, MSIMG32, KERNEL32 and WINMM are the
# system's own. The resources are compiled by windres from the same script.
enable_language(RC)

add_library(platform_random OBJECT ${CMAKE_SOURCE_DIR}/platform/random.cpp)
target_link_libraries(platform_random PRIVATE project_options)

add_subdirectory(engine)
add_subdirectory(graphics)
add_subdirectory(sprites)
add_subdirectory(game)

# Only system DLLs may be imported: the compiler's own runtime goes inside.
set(VANTOREL_WINDOWS_LINK_OPTIONS -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
set(VANTOREL_WINDOWS_LIBRARIES gdi32 msimg32 winmm)

set(resource_script ${CMAKE_SOURCE_DIR}/resources/Vantorel.rc)
file(STRINGS ${resource_script} named_lines REGEX "^[ \t]*[0-9]+[ \t]+[A-Za-z0-9_]+[ \t]+\"[^\"]+\"")
set(resource_files "")
foreach(line IN LISTS named_lines)
  string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" file_name "${line}")
  list(APPEND resource_files ${CMAKE_SOURCE_DIR}/resources/${file_name})
endforeach()
add_subdirectory(programs/vantorel)

add_subdirectory(programs/vantorel-scenes)

if(VANTOREL_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
