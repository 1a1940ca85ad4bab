# The layers of src/, each a static library: foundation, protocol, WebSocket client, engine,
# plug-in. Each links only the layers below it and the libraries it may use.
#
# tamber_layer(<target> <entry>...) makes one of them, with hidden visibility and warnings as
# errors. Its include root is a folder of the build tree that holds only the layer's own
# entries of src/ (symbolic links), so the include lines keep their paths from src/
# ("foundation/...", "logical/NetworkComm/protocol/...") while a layer reaches only its own
# headers and those of the layers it links: an include of a higher layer's header does not
# compile. Nothing puts src/ itself on an include path.
function(tamber_layer target)
  add_library(${target} STATIC)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Made anew at every configure, so that no link of an entry since dropped stays behind
  # (removing a link leaves what it points to alone).
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS ARGN)
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  tamber_warnings(${target})
endfunction()
