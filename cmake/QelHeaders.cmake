# qel_publish_headers(target [header ...])
#
# Gives `target` an include root of its own, <build>/include/<target>, that
# holds links to its headers under their folder names ("engine/loader.h").
# Without a list, the headers are the .h files among the target's sources.
# The root is the only include path a library hands to its users, so a file
# can include a header only when its target links the library that owns it.
function(qel_publish_headers target)
  set(headers ${ARGN})
  if(NOT headers)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.h$")
        list(APPEND headers ${source})
      endif()
    endforeach()
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS headers)
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
    cmake_path(GET name PARENT_PATH folder)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${header} ${root}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
