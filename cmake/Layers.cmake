# Include roots that make the layer table a build rule: each library publishes only its own folder.
#
# A library's headers are reached as "<folder>/X.h" through an include root of its own in the build
# tree, ${Z102_INCLUDE_ROOTS}/<library>/<folder>, a symbolic link to the source folder. The root is a
# PUBLIC include directory, so a file sees the folders of the libraries its target links (directly
# or through them) and nothing else: an include of a layer above fails to compile. The libraries
# therefore link exactly what the layer table allows them to use.
set(Z102_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)

# z102_publish(<target> <path>...): each path (a folder or a single file, relative to the source
# tree) appears under the target's include root at the same relative place.
function(z102_publish target)
  set(root ${Z102_INCLUDE_ROOTS}/${target})
  foreach(item IN LISTS ARGN)
    set(link ${root}/${item})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # Only ever the link itself is removed, never what it points to.
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${item} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
