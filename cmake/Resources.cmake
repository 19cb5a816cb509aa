# vantorel_add_resources(<target> <script.rc> <symbol>)
#
# Compiles a resource script into an object library <target> that defines
# `const ResourceModule <symbol>` (platform/resource_module.h). The files the
# script names are found relative to the script, and are dependencies of the
# generated source, so changing a picture or a sound rebuilds the table.
function(vantorel_add_resources target script symbol)
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_dir ${script_path} DIRECTORY)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.d)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${VANTOREL_PYTHON} ${CMAKE_SOURCE_DIR}/tools/rc2table.py
            --symbol ${symbol} --depfile ${depfile} ${script_path} ${output}
    DEPENDS ${script_path} ${CMAKE_SOURCE_DIR}/tools/rc2table.py
    DEPFILE ${depfile}
    WORKING_DIRECTORY ${script_dir}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  add_library(${target} OBJECT ${output})
  target_link_libraries(${target} PRIVATE project_options)
endfunction()
