# nlohmann-json (Debian's nlohmann-json3-dev, header-only) as the target
# nlohmann_json_only: the include path holds a folder with nothing but a link
# to the headers, so a cross build (Emscripten) sees them and not the rest of
# the machine's /usr/include.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT NLOHMANN_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp is missing: install nlohmann-json3-dev (tools/install-deps.sh)")
endif()
set(nlohmann_only_dir ${CMAKE_BINARY_DIR}/nlohmann-only)
file(MAKE_DIRECTORY ${nlohmann_only_dir})
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${nlohmann_only_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json_only INTERFACE)
target_include_directories(nlohmann_json_only SYSTEM INTERFACE ${nlohmann_only_dir})
