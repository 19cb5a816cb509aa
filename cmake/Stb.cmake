# stb's single-file image libraries from Debian's libstb-dev, as an INTERFACE
# target (stb_image) whose include folder holds links to just the headers we
# use: the web build compiles the headless host as well, and must not see the
# rest of the machine's /usr/include.
find_file(VANTOREL_STB_IMAGE_WRITE stb_image_write.h PATH_SUFFIXES stb PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
get_filename_component(stb_folder ${VANTOREL_STB_IMAGE_WRITE} DIRECTORY)
set(stb_links ${CMAKE_BINARY_DIR}/stb)
file(MAKE_DIRECTORY ${stb_links})
foreach(header stb_image_write.h stb_image.h)
  file(CREATE_LINK ${stb_folder}/${header} ${stb_links}/${header} SYMBOLIC)
endforeach()
add_library(stb_image INTERFACE)
# A system folder: the libraries' own code is not held to our warnings.
target_include_directories(stb_image SYSTEM INTERFACE ${stb_links})
