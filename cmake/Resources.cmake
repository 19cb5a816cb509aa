# vantorel_add_resources(<target> <script.rc> <symbol> [FALLBACK <other>])
#
# Compiles a resource script into an object library <target> that defines
# `const ResourceModule <symbol>` (platform/resource_module.h); when <target>
# exists already, the table joins its objects. With FALLBACK, a resource the
# script does not name is looked up in the module <other>. The files the
# script names are found relative to the script, and are dependencies of the
# generated source, so changing a picture or a sound rebuilds the table.
function(vantorel_add_resources target script symbol)
  cmake_parse_arguments(PARSE_ARGV 3 table "" "FALLBACK" "")
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_dir ${script_path} DIRECTORY)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}_table.cpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}_table.d)
  set(fallback "")
  if(table_FALLBACK)
    set(fallback --fallback ${table_FALLBACK})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${VANTOREL_PYTHON} ${CMAKE_SOURCE_DIR}/tools/rc2table.py
            --symbol ${symbol} ${fallback} --depfile ${depfile} ${script_path} ${output}
    DEPENDS ${script_path} ${CMAKE_SOURCE_DIR}/tools/rc2table.py
    DEPFILE ${depfile}
    WORKING_DIRECTORY ${script_dir}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  if(TARGET ${target})
    target_sources(${target} PRIVATE ${output})
  else()
    add_library(${target} OBJECT ${output})
    target_link_libraries(${target} PRIVATE project_options)
  endif()
endfunction()
